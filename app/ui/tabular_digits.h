#pragma once

#include <QString>
#include <Qt>

class QFont;
class QPainter;
class QRectF;

namespace corvask {

// Numbers whose digits all take the same width, so counts do not jitter as they change. Qt 6.4 has
// no font feature switch, so each digit is centred in a cell as wide as the widest digit.
namespace TabularDigits {

qreal width(const QFont& font, const QString& text);
// Draws the text (any non-digit at its own width) aligned in `rect` by `alignment`'s horizontal part,
// centred vertically, with the painter's font and pen.
void paint(QPainter* painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

} // namespace TabularDigits

} // namespace corvask
