/*
 * Puts a moment's age into words and keeps them current while the label is shown. `showEvent()`
 * connects to the shared ticker and registers as a listener; `hideEvent()` and the destructor undo
 * both through `stopListening()`. `m_tick` records that registration, so adding and removing stay
 * paired.
 */
#include "app/ui/relative_time_text.h"

#include "app/ui/minute_ticker.h"
#include "kit/history/relative_time.h"

namespace corvask {

RelativeTimeText::RelativeTimeText(const QDateTime& date, QWidget* parent) : QLabel(parent), m_date(date) {
    setTextFormat(Qt::PlainText);
}

RelativeTimeText::~RelativeTimeText() {
    stopListening();
}

void RelativeTimeText::setDate(const QDateTime& date) {
    if (date == m_date) return;
    m_date = date;
    // A hidden label keeps its old words, since `showEvent()` refreshes them before they are seen.
    if (isVisible()) refresh(MinuteTicker::shared().now());
}

void RelativeTimeText::setColor(std::optional<Color> color) {
    m_color = color;
    update();
}

void RelativeTimeText::paintEvent(QPaintEvent* event) {
    if (m_color) {
        const QColor wanted = Tokens::color(*m_color, this);
        // Looked up at paint time to follow the current appearance. Changing the palette schedules
        // another paint, and the comparison stops that from repeating without end.
        if (palette().color(QPalette::WindowText) != wanted) {
            QPalette colors = palette();
            colors.setColor(QPalette::WindowText, wanted);
            setPalette(colors);
        }
    }
    QLabel::paintEvent(event);
}

void RelativeTimeText::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    MinuteTicker& ticker = MinuteTicker::shared();
    refresh(ticker.now());
    // A show event can come again without a hide between, and must not register twice.
    if (m_tick) return;
    m_tick = connect(&ticker, &MinuteTicker::ticked, this, &RelativeTimeText::refresh);
    ticker.addListener();
}

void RelativeTimeText::hideEvent(QHideEvent* event) {
    QLabel::hideEvent(event);
    stopListening();
}

void RelativeTimeText::stopListening() {
    if (!m_tick) return;
    disconnect(m_tick);
    // Cleared so that the destructor after a hide does not remove the listener again.
    m_tick = {};
    MinuteTicker::shared().removeListener();
}

void RelativeTimeText::refresh(const QDateTime& now) {
    // The words change with the minute at most, and telling them reads the time zone: a refresh
    // within the minute of the last one, for the same date, keeps them.
    const qint64 minute = now.toMSecsSinceEpoch() / 60000;
    if (m_shownMinute == minute && m_shownDate == m_date) return;
    m_shownMinute = minute;
    m_shownDate = m_date;
    setText(m_date.isValid() ? RelativeTime::string(m_date, now, QLocale()) : QString());
}

} // namespace corvask
