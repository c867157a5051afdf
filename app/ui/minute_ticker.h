#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace corvask {

// One timer for every text that shows a time relative to now: it ticks at the start of each full
// minute, and runs only while someone listens.
class MinuteTicker : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<QDateTime()>;

    static MinuteTicker& shared();

    QDateTime now() const { return m_clock(); }
    // Tests set a clock of their own; an empty one restores the system's.
    void setClock(Clock clock);

    // Each listener that stops listening says so, so the timer stops when nobody is left.
    void addListener();
    void removeListener();
    int listenerCount() const { return m_listeners; }

    // Milliseconds from now (by the clock) to the start of the next minute; 0 when inactive.
    int nextTickIn() const;
    bool isActive() const { return m_timer.isActive(); }
    // What the timer does when it fires: tells the listeners and waits for the next minute.
    void tick();

  Q_SIGNALS:
    void ticked(const QDateTime& now);

  private:
    MinuteTicker();
    void scheduleNext();

    Clock m_clock;
    QTimer m_timer;
    int m_listeners = 0;
};

} // namespace corvask
