#pragma once

#include "app/ui/tokens.h"

#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace corvask {

class FileChanges;

// The one-letter badge of a changed file: its kind of change and the colour that goes with it.
namespace StatusBadge {

// "!" for a conflict, "U" untracked, else the staged part's status (or the unstaged part's): "M",
// "A", "D", "R", "C"; "M" without either part.
QString letter(const FileChanges& file);
// The letter as a word, for screen readers: "Modified", "Added", "Conflicted", ...
QString word(const FileChanges& file);
Color color(const FileChanges& file);

// Frame width the badge is centred in.
inline constexpr qreal width = 14;

// The letter, bold and fixed-width, centred in `rect`.
void paint(QPainter* painter, const QRectF& rect, const FileChanges& file, const QWidget* widget);

} // namespace StatusBadge

} // namespace corvask
