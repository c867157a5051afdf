#pragma once

#include <QHashFunctions>

namespace corvask {

// A rectangle whose y grows downwards: (x, y) is the top-left corner.
struct PaneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const PaneRect&, const PaneRect&) = default;
};

inline size_t qHash(const PaneRect& rect, size_t seed = 0) {
    return qHashMulti(seed, rect.x, rect.y, rect.width, rect.height);
}

} // namespace corvask
