#include "app/ui/keycap.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvask::Keycap {

namespace {

constexpr qreal horizontalPadding = 5;
constexpr qreal verticalPadding = 1;
constexpr qreal radius = 4;

} // namespace

QFont font() {
    return Font::codeSmall();
}

QSizeF size(const QString& keys) {
    const QFontMetricsF metrics(font());
    return {std::ceil(metrics.horizontalAdvance(keys)) + 2 * horizontalPadding,
            std::ceil(metrics.height()) + 2 * verticalPadding};
}

void paint(QPainter* painter, const QPointF& origin, const QString& keys, const QWidget* widget) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(origin, size(keys));
    // Half a pixel in, so the one-pixel outline lands on whole pixels.
    const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(Tokens::color(Color::hairline, widget), 1));
    painter->setBrush(Tokens::color(Color::chip, widget));
    painter->drawRoundedRect(outline, radius, radius);
    painter->setFont(font());
    painter->setPen(Tokens::color(Color::inkSecondary, widget));
    painter->drawText(box, Qt::AlignCenter, keys);
    painter->restore();
}

} // namespace corvask::Keycap
