#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace corvask {

// A key cap in a hint: the key's text on a faint rounded fill, at least 22 by 20, wider only when
// the text needs it.
namespace SoftKey {

QFont font();
QSizeF size(const QString& key);
void paint(QPainter* painter, const QPointF& origin, const QString& key, const QWidget* widget);

} // namespace SoftKey

} // namespace corvask
