#include "app/terminal/terminal_block_elements.h"

#include <algorithm>
#include <array>

namespace corvask::TerminalBlockElements {

namespace {

constexpr char32_t first = 0x2580;
constexpr char32_t last = 0x259f;

// Eighths of a side, in pixels from its start: one rounding for every element, so the upper half and
// the lower half of a cell, or a left 3/8 and a right 5/8, meet exactly.
int eighths(int side, int count) {
    return (side * count + 4) / 8;
}

// A rectangle in eighths of the cell: columns [left, right), rows [top, bottom).
struct Eighths {
    int left = 0;
    int top = 0;
    int right = 8;
    int bottom = 8;
};

enum Quadrant { upperLeft = 1, upperRight = 2, lowerLeft = 4, lowerRight = 8 };

} // namespace

bool isBlockElement(char32_t code) {
    return code >= first && code <= last;
}

void draw(char32_t code, QImage& image, QRect cell) {
    auto fill = [&](Eighths part, int level) {
        const QRect area(QPoint(cell.left() + eighths(cell.width(), part.left),
                                cell.top() + eighths(cell.height(), part.top)),
                         QPoint(cell.left() + eighths(cell.width(), part.right) - 1,
                                cell.top() + eighths(cell.height(), part.bottom) - 1));
        const QRgb coverage = qRgb(level, level, level);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line + area.left(), line + area.right() + 1, coverage);
        }
    };
    if (code == 0x2580) return fill({0, 0, 8, 4}, 255);
    if (code >= 0x2581 && code <= 0x2588) return fill({0, 8 - int(code - 0x2580), 8, 8}, 255);
    if (code >= 0x2589 && code <= 0x258f) return fill({0, 0, 8 - int(code - 0x2588), 8}, 255);
    if (code == 0x2590) return fill({4, 0, 8, 8}, 255);
    // The shades: a quarter, half and three quarters of the foreground over the background.
    static constexpr std::array<int, 3> shades = {64, 128, 191};
    if (code >= 0x2591 && code <= 0x2593) return fill({}, shades[code - 0x2591]);
    if (code == 0x2594) return fill({0, 0, 8, 1}, 255);
    if (code == 0x2595) return fill({7, 0, 8, 8}, 255);
    if (code < 0x2596 || code > last) return;
    static constexpr std::array<int, 10> quadrants = {
        lowerLeft,                           // ▖
        lowerRight,                          // ▗
        upperLeft,                           // ▘
        upperLeft | lowerLeft | lowerRight,  // ▙
        upperLeft | lowerRight,              // ▚
        upperLeft | upperRight | lowerLeft,  // ▛
        upperLeft | upperRight | lowerRight, // ▜
        upperRight,                          // ▝
        upperRight | lowerLeft,              // ▞
        upperRight | lowerLeft | lowerRight, // ▟
    };
    const int inked = quadrants[code - 0x2596];
    if (inked & upperLeft) fill({0, 0, 4, 4}, 255);
    if (inked & upperRight) fill({4, 0, 8, 4}, 255);
    if (inked & lowerLeft) fill({0, 4, 4, 8}, 255);
    if (inked & lowerRight) fill({4, 4, 8, 8}, 255);
}

} // namespace corvask::TerminalBlockElements
