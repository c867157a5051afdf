#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace corvask {

// The selection and hover fill behind a list row: a rounded rectangle, selection over hover.
namespace RowBackground {

void paint(QPainter& painter, const QRectF& rect, bool selected, bool hovering, const QWidget* widget);

} // namespace RowBackground

} // namespace corvask
