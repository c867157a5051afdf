/*
 * Switches a push button between the style's own look and a filled rounded box painted by hand.
 * One flag drives both the size hint and the painting, so setProminent has to refresh layout and
 * pixels together.
 */
#include "app/views/sidebar/prominent_button.h"

#include "app/shell/tokens.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace corvask {

void ProminentButton::setProminent(bool on) {
    if (prominent == on) return;
    prominent = on;
    updateGeometry();
    update();
}

QSize ProminentButton::sizeHint() const {
    const QSize plain = QPushButton::sizeHint();
    if (!prominent) return plain;
    // The width is measured in the widget's own font while paintEvent draws in DemiBold, so these
    // 28 px also take up any extra glyph width.
    return {fontMetrics().horizontalAdvance(text()) + 28, plain.height()};
}

void ProminentButton::paintEvent(QPaintEvent* event) {
    if (!prominent) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Tokens::color(Color::inverseFill, this);
    QColor ink = Tokens::color(Color::inverseInk, this);
    if (!isEnabled()) {
        fill.setAlphaF(0.3);
        ink.setAlphaF(0.75);
    } else if (isDown()) {
        // A factor under 100 darkens: 90 cuts the brightness to nine tenths on dark, 130 raises it
        // by 30 percent on light.
        fill = fill.lighter(Tokens::isDark(this) ? 90 : 130);
    }
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 6.5, 6.5);
    }
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace corvask
