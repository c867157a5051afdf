/*
 * Draws button-like areas with the caller's painter; there is no widget or state behind them. Both
 * entry points lay the hover fill first and then draw the content over it in the matching ink. The
 * caller tracks the pointer and passes the result as `hot`.
 */
#include "app/ui/flat_button.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask::FlatButton {

namespace {

void paintFill(QPainter* painter, const QRectF& rect, bool hot, const QWidget* widget) {
    if (!hot) return;
    // The antialiasing, pen and brush set here are undone, so they don't leak into the rows drawn
    // next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Tokens::color(Color::hoverFill, widget));
    painter->drawRoundedRect(rect, 5, 5);
    painter->restore();
}

QColor ink(bool hot, const QWidget* widget) {
    return Tokens::color(hot ? Color::ink : Color::inkSecondary, widget);
}

} // namespace

void paint(QPainter* painter, const QRectF& rect, const QString& text, bool hot, const QWidget* widget) {
    paintFill(painter, rect, hot, widget);
    // The font and pen stay set on the painter after this call; a caller that needs its own must
    // set them again.
    painter->setFont(Font::style(TextStyle::caption));
    painter->setPen(ink(hot, widget));
    painter->drawText(rect, Qt::AlignCenter, text);
}

void paintSymbol(QPainter* painter, const QRectF& rect, const QString& symbol, bool hot,
                 const QWidget* widget, SymbolWeight weight) {
    paintFill(painter, rect, hot, widget);
    Symbols::paint(painter, rect.adjusted(4, 3, -4, -3), symbol, ink(hot, widget), weight);
}

} // namespace corvask::FlatButton
