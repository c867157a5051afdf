/*
 * Draws a small text button in one of three styles and sizes it from its text, padding and leading
 * room. Setters that change only colours ask for a repaint, while those that change the size tell
 * the layout to ask for the hint again. Enter and leave events keep the hover flag that painting
 * reads.
 */
#include "app/views/review/text_button.h"

#include "app/ui/plain_tool_tip.h"

#include <QPainter>

namespace corvask {

TextButton::TextButton(const QString& text, Style style, QWidget* parent)
    : QAbstractButton(parent), style(style) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFont(Font::style(TextStyle::caption));
    // Fixed both ways, so a layout gives the button its size hint and neither stretches nor
    // squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == Style::pill) setPadding(7, 2);
}

void TextButton::setInk(Color color) {
    ink = color;
    update();
}

void TextButton::setFill(Color color) {
    fill = color;
    update();
}

void TextButton::setPadding(int h, int v) {
    horizontal = h;
    vertical = v;
    updateGeometry();
}

void TextButton::setLeading(int room) {
    leading = room;
    updateGeometry();
}

void TextButton::setHelp(const QString& help) {
    setToolTip(plainToolTip(help));
}

QSize TextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // With the default padding of 8 and 3, a text 40 wide and 14 high gives 56 by 20; leading adds
    // to the width alone.
    return {leading + metrics.horizontalAdvance(text()) + 2 * horizontal, metrics.height() + 2 * vertical};
}

void TextButton::enterEvent(QEnterEvent* event) {
    hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
    hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect frame = rect().adjusted(leading, 0, 0, 0);
    // Half a pixel in on each side puts the one-pixel border on pixel centres, which keeps it
    // sharp under antialiasing.
    const QRectF box = QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool active = isEnabled() && (hovered || isDown());
    switch (style) {
    case Style::borderless:
        if (active) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Tokens::color(Color::hoverFill, this));
            painter.drawRoundedRect(box, 4, 4);
        }
        break;
    case Style::bordered:
        painter.setPen(QPen(Tokens::color(Color::border, this), 1));
        painter.setBrush(Tokens::color(active ? Color::hoverFill : Color::chip, this));
        painter.drawRoundedRect(box, 5, 5);
        break;
    case Style::pill: {
        QColor color = Tokens::color(fill, this);
        if (isDown()) color = color.darker(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // A radius of half the height makes the two ends full half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        break;
    }
    }
    QColor text = Tokens::color(ink, this);
    if (!isEnabled()) text.setAlphaF(0.4);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(frame, Qt::AlignCenter, this->text());
    // The focus ring waits until the window has seen focus move by keyboard, so mouse users do not
    // get it.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 5, 5);
    }
}

} // namespace corvask
