#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace corvask {

// A key combination drawn in a small key-shaped box: the keys in the small code font on the chip
// colour, outlined by a hairline.
namespace Keycap {

QFont font();
QSizeF size(const QString& keys);
// Draws the cap with its top-left corner at origin, in the colours of widget's appearance.
void paint(QPainter* painter, const QPointF& origin, const QString& keys, const QWidget* widget);

} // namespace Keycap

} // namespace corvask
