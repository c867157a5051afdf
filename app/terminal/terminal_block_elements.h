#pragma once

#include <QImage>

namespace corvask {

// The block elements (▀ ▄ █ ▌ ▐ ▖ ▟ ░ …) drawn as rectangles of the cell rather than by the font: a
// font's blocks stop short of a cell taller than its glyphs, and pictures made of them show the seams.
namespace TerminalBlockElements {

bool isBlockElement(char32_t code);

// Writes the coverage of block element `code` into `cell`, an area of an RGB32 image black where nothing
// is inked: each channel is the share of the pixel covered. Edges fall on whole pixels placed by the
// cell's size alone, so the same element in neighbouring cells joins with no gap and no overlap.
void draw(char32_t code, QImage& image, QRect cell);

} // namespace TerminalBlockElements

} // namespace corvask
