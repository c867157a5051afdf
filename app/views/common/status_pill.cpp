/*
 * Shows a review note's status as a rounded capsule, either as a widget or painted straight into
 * another view. The static functions hold the wording, font, measurements and drawing; the widget
 * only stores a status and passes it to them, so both uses look alike. size() and paint() must go
 * on using the same text() and font(), or the words would no longer fit their capsule.
 */
#include "app/views/common/status_pill.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

StatusPill::StatusPill(ReviewNote::Status status, QWidget* parent) : QWidget(parent), m_status(status) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text(status));
}

void StatusPill::setStatus(ReviewNote::Status status) {
    // An unchanged status costs neither a layout pass nor a repaint.
    if (status == m_status) return;
    m_status = status;
    setAccessibleName(text(status));
    // Each status has its own text width, and the Fixed size policy ties the widget to sizeHint(),
    // so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QString StatusPill::text(ReviewNote::Status status) {
    switch (status) {
    case ReviewNote::Status::open:
        return QStringLiteral("Open");
    case ReviewNote::Status::requested:
        return QStringLiteral("Sent to agent");
    case ReviewNote::Status::verifying:
        return QStringLiteral("Checking fix");
    case ReviewNote::Status::resolved:
        // Leaves the switch for the final return, so every path yields a text.
        break;
    }
    return QStringLiteral("Resolved");
}

// Hides QWidget::font() inside this class: a font set on the widget changes neither the measured
// size nor the drawing.
QFont StatusPill::font() {
    QFont font = Font::style(TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize StatusPill::size(ReviewNote::Status status) {
    const QFontMetrics metrics(font());
    // Leaves 6 pixels on either side and 2 above and below: text 40 wide and 13 high gives a pill
    // of 52 by 17.
    return {metrics.horizontalAdvance(text(status)) + 12, metrics.height() + 4};
}

void StatusPill::paint(QPainter* painter, const QPoint& origin, ReviewNote::Status status,
                       const QWidget* widget) {
    const bool open = status == ReviewNote::Status::open;
    const QRectF box(origin, size(status));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Tokens::color(open ? Color::note : Color::chip, widget));
    // A radius of half the height turns the short ends into half circles.
    painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter->setFont(font());
    // The pen was switched off to fill the capsule without an outline, so it has to be set again
    // before the text is drawn.
    painter->setPen(Tokens::color(open ? Color::onNote : Color::inkSecondary, widget));
    painter->drawText(box, Qt::AlignCenter, text(status));
    painter->restore();
}

QSize StatusPill::sizeHint() const {
    return size(m_status);
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the pill vertically when the widget is taller than its hint: height 25 and pill 17
    // put the top at 4.
    paint(&painter, QPoint(0, (height() - size(m_status).height()) / 2), m_status, this);
}

} // namespace corvask
