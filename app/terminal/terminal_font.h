#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace corvask {

// The font of a terminal style on this system.
namespace TerminalFont {

// The named font when its letters are fixed-pitch (drawsFixedPitch), else the system's fixed font, at
// `pixelSize`. The name is tried as a PostScript name (another terminal's settings name a face that way),
// then as a family; a name beginning with "." (a hidden system font) is never used. Answers are cached.
QFont resolve(const std::optional<QString>& name, int pixelSize);

// How much larger than `font` text of pixel size `size` is drawn: Qt loads faces at whole pixel sizes
// only, so a fractional size is the nearest face scaled. 1 when `size` is 0 (the font's own).
qreal scaleOf(const QFont& font, qreal size);

} // namespace TerminalFont

} // namespace corvask
