/*
 * Measures and paints one key cap. paint takes its box from size(), so a caller that lays out with
 * size() gets the same box.
 */
#include "app/switcher/soft_key.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvask {

namespace {
constexpr qreal leastWidth = 22, leastHeight = 20, radius = 5;
}

QFont SoftKey::font() {
    return Font::sized(11, QFont::DemiBold);
}

QSizeF SoftKey::size(const QString& key) {
    const QFontMetricsF metrics(font());
    // Rounded up to whole pixels with no padding added: text 7 wide gives 22, text 30.2 wide gives
    // 31.
    return {qMax(leastWidth, std::ceil(metrics.horizontalAdvance(key))),
            qMax(leastHeight, std::ceil(metrics.height()))};
}

void SoftKey::paint(QPainter* painter, const QPointF& origin, const QString& key, const QWidget* widget) {
    const QRectF box(origin, size(key));
    // The caller's font, pen and render hints come back at restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = Tokens::color(Color::ink, widget);
    fill.setAlphaF(0.09f);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter->fillPath(shape, fill);
    painter->setFont(font());
    painter->setPen(Tokens::color(Color::inkSecondary, widget));
    painter->drawText(box, Qt::AlignCenter, key);
    painter->restore();
}

} // namespace corvask
