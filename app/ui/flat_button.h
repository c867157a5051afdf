#pragma once

#include "app/ui/symbols.h"

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace corvask {

// A flat button painted inside a view that draws its own rows: no frame, the hover fill behind it
// while the pointer is on it, and its text or symbol in full ink then, secondary ink otherwise.
namespace FlatButton {

// The text in the caption font, centred.
void paint(QPainter* painter, const QRectF& rect, const QString& text, bool hot, const QWidget* widget);
// A symbol inset 4 by 3 in place of the text.
void paintSymbol(QPainter* painter, const QRectF& rect, const QString& symbol, bool hot,
                 const QWidget* widget, SymbolWeight weight = SymbolWeight::regular);

} // namespace FlatButton

} // namespace corvask
