/*
 * Fills a list row's rounded background in a single colour, and draws nothing for a row neither
 * selected nor hovered.
 */
#include "app/views/branches/row_background.h"

#include "app/ui/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask::RowBackground {

void paint(QPainter& painter, const QRectF& rect, bool selected, bool hovering, const QWidget* widget) {
    if (!selected && !hovering) return;
    QPainterPath shape;
    shape.addRoundedRect(rect, 6, 6);
    // Keeps the antialiasing hint out of the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, Tokens::color(selected ? Color::selectionFill : Color::hoverFill, widget));
    painter.restore();
}

} // namespace corvask::RowBackground
