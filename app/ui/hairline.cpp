/*
 * Fixes the widget's height at one pixel, lets it stretch sideways and fills it with the hairline
 * colour.
 */
#include "app/ui/hairline.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::hairline, this));
}

} // namespace corvask
