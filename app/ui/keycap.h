#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace corvask {

// A key combination drawn in a small key-shaped box.
namespace Keycap {

enum class Look : quint8 {
    // The keys in the small code font on the chip colour, outlined by a hairline.
    outlined,
    // A hint's key on a faint rounded fill, at least 22 by 20, wider only when the text needs it.
    soft,
};

QFont font(Look look = Look::outlined);
QSizeF size(const QString& keys, Look look = Look::outlined);
// Draws the cap with its top-left corner at origin, in the colours of widget's appearance.
void paint(QPainter* painter, const QPointF& origin, const QString& keys, const QWidget* widget,
           Look look = Look::outlined);

} // namespace Keycap

} // namespace corvask
