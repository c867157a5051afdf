/*
 * Picks a row's background, focus before hover, and paints it as a rounded rectangle.
 */
#include "app/ui/row_hover.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask::RowHover {

QColor fill(bool focused, bool hovering, const QWidget* widget) {
    if (focused) return Tokens::color(Color::selectionFill, widget);
    if (hovering) return Tokens::color(Color::hoverFill, widget);
    return Qt::transparent;
}

void paint(QPainter* painter, const QRectF& rect, bool focused, bool hovering, const QWidget* widget) {
    const QColor color = fill(focused, hovering, widget);
    // Returns before the painter's state is touched.
    if (color.alpha() == 0) return;
    // Keeps the pen, brush and antialiasing from reaching what the caller draws next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

} // namespace corvask::RowHover
