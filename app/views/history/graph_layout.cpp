#include "app/views/history/graph_layout.h"

#include "kit/history/graph_row.h"

#include <algorithm>
#include <cmath>

namespace corvask {

GraphLayout::GraphLayout(int lanes, qreal rowWidth, qreal leastText) : m_lanes(std::max(lanes, 1)) {
    const qreal most =
        std::max(std::min(rowWidth * share, rowWidth - leastText), plainWidth(leastLanes) + bandWidth);
    if (plainWidth(m_lanes) <= most) return;
    // Squeezing starts three lanes or more before the last, so the band is always narrower than
    // the lanes it holds would be.
    m_fullLanes = int(std::floor((most - bandWidth - plainWidth(1)) / laneSpacing)) + 1;
    m_step = bandWidth / (m_lanes - m_fullLanes);
}

qreal GraphLayout::x(int lane) const {
    if (!isSqueezed(lane)) return plainX(lane);
    return plainX(m_fullLanes - 1) + m_step * (lane - m_fullLanes + 1);
}

qreal GraphLayout::widthUpTo(int lanes) const {
    return x(std::max(lanes, 1) - 1) + trailing;
}

qreal GraphLayout::widthOf(const GraphRow& row) const {
    return widthUpTo(std::min(std::max(row.width, row.lane + 1), m_lanes));
}

} // namespace corvask
