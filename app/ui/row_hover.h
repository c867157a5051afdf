#pragma once

#include <QColor>

class QPainter;
class QRectF;
class QWidget;

namespace corvask {

// The rounded background behind a sidebar row: the selection fill on the focused row, else the
// hover fill while the pointer is over it, else nothing.
namespace RowHover {

inline constexpr qreal radius = 6;

// Transparent when the row is neither focused nor hovered.
QColor fill(bool focused, bool hovering, const QWidget* widget);
void paint(QPainter* painter, const QRectF& rect, bool focused, bool hovering, const QWidget* widget);

} // namespace RowHover

} // namespace corvask
