/*
 * Waits with a single-shot timer for the next minute of a replaceable clock, emits `ticked` when
 * it fires, and re-arms while listeners remain; the first to join starts the timer and the last to
 * leave stops it.
 */
#include "app/ui/minute_ticker.h"

#include <QCoreApplication>

namespace corvask {

namespace {

QDateTime systemNow() {
    return QDateTime::currentDateTime();
}

} // namespace

MinuteTicker::MinuteTicker() : QObject(QCoreApplication::instance()), m_clock(systemNow) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MinuteTicker::tick);
}

MinuteTicker& MinuteTicker::shared() {
    static MinuteTicker* instance = new MinuteTicker;
    return *instance;
}

void MinuteTicker::setClock(Clock clock) {
    m_clock = clock ? std::move(clock) : Clock(systemNow);
    if (m_timer.isActive()) scheduleNext();
}

void MinuteTicker::addListener() {
    if (++m_listeners == 1) scheduleNext();
}

void MinuteTicker::removeListener() {
    if (m_listeners > 0 && --m_listeners == 0) m_timer.stop();
}

int MinuteTicker::nextTickIn() const {
    const qint64 now = m_clock().toMSecsSinceEpoch();
    const qint64 minute = 60 * 1000;
    // Strictly after now: at 120000 ms the wait is 60000, and at 119999 it is 1, so the timer is
    // not restarted with no delay.
    const qint64 next = (now / minute + 1) * minute;
    return int(next - now);
}

void MinuteTicker::tick() {
    Q_EMIT ticked(m_clock());
    if (m_listeners > 0) scheduleNext();
}

void MinuteTicker::scheduleNext() {
    m_timer.start(nextTickIn());
}

} // namespace corvask
