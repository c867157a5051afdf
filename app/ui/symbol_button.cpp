/*
 * Paints a tool button entirely by itself, in layers: fill, symbol, then focus ring. Colours are
 * looked up from tokens during the paint, so no styling has to be refreshed when the appearance
 * changes.
 */
#include "app/ui/symbol_button.h"

#include "app/ui/symbols.h"

#include <QPainter>

namespace corvask {

SymbolButton::SymbolButton(const QString& symbol, int size, Color color, QWidget* parent)
    : QToolButton(parent), m_symbol(symbol), m_size(size), m_color(color) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize SymbolButton::sizeHint() const {
    return {m_size + 8, m_size + 6};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button gets no fill, and pressed wins over hovered.
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::color(isDown() ? Color::selectionFill : Color::hoverFill, this));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QColor ink = Tokens::color(m_color, this);
    if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.35);
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    Symbols::paint(&painter, box, m_symbol, ink);
    // The window carries this attribute after focus was moved by keyboard, so a mouse click alone
    // brings up no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's 1.5 width, which keeps the whole stroke inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

} // namespace corvask
