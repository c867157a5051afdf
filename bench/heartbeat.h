#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace corvask::bench {

// The scheduler's count of the calling thread's time spent ready on a run queue, waiting for a processor
// (the machine's load, not its own work), in nanoseconds; 0 where the kernel does not tell.
class QueueClock {
  public:
    QueueClock() : m_schedstat(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~QueueClock() {
        if (m_schedstat >= 0) close(m_schedstat);
    }
    QueueClock(const QueueClock&) = delete;
    QueueClock& operator=(const QueueClock&) = delete;

    bool tells() const { return m_schedstat >= 0; }
    qint64 queuedNs() const {
        if (m_schedstat < 0) return 0;
        char text[96];
        const ssize_t length = pread(m_schedstat, text, sizeof text - 1, 0);
        if (length <= 0) return 0;
        text[length] = 0;
        char* rest = nullptr;
        std::strtoll(text, &rest, 10); // the time it ran
        return std::strtoll(rest, nullptr, 10);
    }

  private:
    int m_schedstat;
};

// The longest time the GUI thread went without coming back to its event loop, seen by a timer that
// fires on every pass of the loop (interval 0) or every few milliseconds. With it, how much of that gap the
// thread itself ran: the rest it waited, for a lock or for a processor. A timer of zero keeps the thread
// busy, and a busy machine then takes the processor from it as from any other busy thread, which is load,
// not work of ours; one of a few milliseconds lets it sleep between beats as a window's thread does.
//
// The scheduler also counts the time the thread was ready to run but waited for a processor: on a
// machine that others keep busy, that is most of a long gap, and none of it is ours. The longest gap
// with that time taken out is what the window would have shown with a processor to spare.
class Heartbeat {
  public:
    explicit Heartbeat(int intervalMs = 0) {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 ran = threadNs();
            const qint64 queued = m_queue.queuedNs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestRan = ran - m_lastRan;
                m_longestQueued = queued - m_lastQueued;
            }
            m_longestOwn = std::max(m_longestOwn, now - m_last - (queued - m_lastQueued));
            m_last = now;
            m_lastRan = ran;
            m_lastQueued = queued;
        });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastRan = threadNs();
        m_lastQueued = m_queue.queuedNs();
        m_longest = 0;
        m_longestRan = 0;
        m_longestQueued = 0;
        m_longestOwn = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }
    // Of the longest gap, the time the thread ran.
    double longestRanMs() const { return double(m_longestRan) / 1e6; }
    // Of the longest gap, the time the thread waited for a processor.
    double longestQueuedMs() const { return double(m_longestQueued) / 1e6; }
    // The longest gap less the time the thread waited in it for a processor (the gap itself where the
    // scheduler does not tell).
    double longestOwnMs() const { return double(m_queue.tells() ? m_longestOwn : m_longest) / 1e6; }

  private:
    static qint64 threadNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QueueClock m_queue; // of the thread that made the heartbeat, the one its timer beats on
    qint64 m_last = 0;
    qint64 m_lastRan = 0;
    qint64 m_lastQueued = 0;
    qint64 m_longest = 0;
    qint64 m_longestRan = 0;
    qint64 m_longestQueued = 0;
    qint64 m_longestOwn = 0;
};

// Runs the event loop until the condition holds, then a little longer so that what it set off
// (paints, highlighting) runs too; a step that never ends stops the benchmark, named by `what`.
inline void runUntil(const std::function<bool()>& done, int settleMs = 300,
                     const char* what = "a benchmark") {
    constexpr int hangLimitMs = 600'000;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > hangLimitMs) qFatal("%s: a step never ended", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace corvask::bench
