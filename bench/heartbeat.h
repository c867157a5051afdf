#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace corvask::bench {

// The longest time the GUI thread went without coming back to its event loop, seen by a zero
// timer that fires on every pass of the loop.
class Heartbeat {
  public:
    Heartbeat() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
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
