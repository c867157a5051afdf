/*
 * Fills a widget with one colour token, looked up for the widget's own appearance on each paint.
 */
#include "app/ui/token_panel.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask {

TokenPanel::TokenPanel(Color fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill(fill), radius(radius) {}

void TokenPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A radius of zero or less takes the plain rectangle, without antialiasing.
    if (radius <= 0) {
        painter.fillRect(rect(), Tokens::color(fill, this));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, Tokens::color(fill, this));
}

} // namespace corvask
