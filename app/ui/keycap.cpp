/*
 * Measures and draws a small key label in one of two looks: a soft tinted shape, or an outlined
 * chip in the code font. Painting takes its box from size() and both use font(), so a caller that
 * lays out with size() reserves exactly what is drawn.
 */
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

// Least sizes take the place of padding in the soft look, so short labels share one width.
constexpr qreal softLeastWidth = 22, softLeastHeight = 20, softRadius = 5;

} // namespace

QFont font(Look look) {
    return look == Look::soft ? Font::sized(11, QFont::DemiBold) : Font::codeSmall();
}

// Text 14.3 wide and 13.2 high gives 15 + 10 = 25 by 14 + 2 = 16 in the outlined look. In the soft
// look, a width of 8.4 gives 22 and one of 30.2 gives 31.
QSizeF size(const QString& keys, Look look) {
    const QFontMetricsF metrics(font(look));
    if (look == Look::soft)
        return {qMax(softLeastWidth, std::ceil(metrics.horizontalAdvance(keys))),
                qMax(softLeastHeight, std::ceil(metrics.height()))};
    return {std::ceil(metrics.horizontalAdvance(keys)) + 2 * horizontalPadding,
            std::ceil(metrics.height()) + 2 * verticalPadding};
}

void paint(QPainter* painter, const QPointF& origin, const QString& keys, const QWidget* widget, Look look) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(origin, size(keys, look));
    if (look == Look::soft) {
        QColor fill = Tokens::color(Color::ink, widget);
        // A faint tint of the ink lets the background show through, so no token of its own is
        // needed.
        fill.setAlphaF(0.09f);
        QPainterPath shape;
        shape.addRoundedRect(box, softRadius, softRadius);
        painter->fillPath(shape, fill);
    } else {
        // Half a pixel in, so the one-pixel outline lands on whole pixels.
        const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(Tokens::color(Color::hairline, widget), 1));
        painter->setBrush(Tokens::color(Color::chip, widget));
        painter->drawRoundedRect(outline, radius, radius);
    }
    painter->setFont(font(look));
    painter->setPen(Tokens::color(Color::inkSecondary, widget));
    // Centred in the full box, not in the inset outline.
    painter->drawText(box, Qt::AlignCenter, keys);
    painter->restore();
}

} // namespace corvask::Keycap
