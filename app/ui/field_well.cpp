/*
 * Fills a rounded shape with the well colour and outlines it in the edge colour chosen at
 * construction.
 */
#include "app/ui/field_well.h"

#include "app/ui/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask {

void FieldWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in on each side, so the one-pixel stroke covers whole pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, Tokens::color(Color::well, this));
    painter.strokePath(shape, QPen(Tokens::color(edge, this), 1));
}

} // namespace corvask
