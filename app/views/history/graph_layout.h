#pragma once

#include <QtGlobal>
#include <algorithm>

namespace corvask {

struct GraphRow;

// Where the lanes of the log's graph go in a row of a given width. A merge-heavy history can hold
// dozens of lanes at once; drawn at full spacing they would leave no room for the subjects. So the
// graph takes at most a third of the row, less where the text would be left too little (never fewer
// than `leastLanes` lanes at full spacing), and
// the lanes beyond are squeezed into a narrow band at its trailing edge and drawn faded. Every lane
// keeps one x in every row of the same width, so the slices of stacked rows still join.
class GraphLayout {
  public:
    static constexpr qreal laneSpacing = 12;
    static constexpr qreal leading = 10;  // the first lane's x
    static constexpr qreal trailing = 12; // room after the last lane
    static constexpr qreal share = 1.0 / 3;
    static constexpr int leastLanes = 4;
    // The band the squeezed lanes share: two lanes' worth.
    static constexpr qreal bandWidth = 2 * laneSpacing;

    // Every lane at full spacing.
    GraphLayout() = default;
    // `leastText`: what the row's text needs at least; the graph gives way to it down to its least
    // lanes.
    GraphLayout(int lanes, qreal rowWidth, qreal leastText = 0);

    // Where the lane is drawn, from the row's leading edge.
    qreal x(int lane) const;
    // The width of the whole graph.
    qreal width() const { return widthUpTo(m_lanes); }
    // The width of the graph up to the row's own rightmost line, where its text can start.
    qreal widthOf(const GraphRow& row) const;
    // The lane lies in the squeezed band.
    bool isSqueezed(int lane) const { return m_fullLanes >= 0 && lane >= m_fullLanes; }
    bool squeezes() const { return m_fullLanes >= 0; }

    static constexpr qreal plainX(int lane) { return laneSpacing * lane + leading; }
    static constexpr qreal plainWidth(int lanes) { return plainX(std::max(lanes, 1) - 1) + trailing; }

  private:
    qreal widthUpTo(int lanes) const;

    int m_lanes = 1;
    int m_fullLanes = -1; // lanes at full spacing; -1 when none is squeezed
    qreal m_step = laneSpacing;
};

} // namespace corvask
