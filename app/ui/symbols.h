#pragma once

#include "app/ui/tokens.h"

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace corvask {

// Stroke weight of a symbol, to match the weight of the text beside it.
enum class SymbolWeight { regular, medium, semibold, bold };

// The icons views name by symbol name ("folder", "chevron.right", "arrow.triangle.branch", ...; the
// full list is app/shell/symbols.map), drawn from SVGs compiled into the program and tinted with
// the colour they are drawn in. An unknown name draws nothing.
namespace Symbols {

QStringList names();
bool exists(const QString& name);

// Draws the symbol centred in `rect`, as large as fits, in `color` (its alpha included).
void paint(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color,
           SymbolWeight weight = SymbolWeight::regular);
// A square pixmap `size` pixels on a side at the device pixel ratio, tinted with `color`.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0,
               SymbolWeight weight = SymbolWeight::regular);

// An icon tinted with a fixed colour; the disabled mode draws it faded.
QIcon icon(const QString& name, const QColor& color, SymbolWeight weight = SymbolWeight::regular);
// An icon tinted with a colour token, resolved whenever the icon is drawn, so it follows the
// application's light or dark appearance (and a forced one where it is painted straight onto a
// widget; QIcon::pixmap knows no widget and takes the application's).
QIcon icon(const QString& name, Color token, SymbolWeight weight = SymbolWeight::regular);
// The same, resolved for `owner` (the widget that shows it) even where the style asks for a bare
// pixmap, so a view forced light or dark after it was made repaints its symbols to match.
QIcon icon(const QString& name, Color token, const QWidget* owner,
           SymbolWeight weight = SymbolWeight::regular);

} // namespace Symbols

} // namespace corvask
