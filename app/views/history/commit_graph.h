#pragma once

#include "app/ui/tokens.h"
#include "app/views/history/graph_layout.h"
#include "kit/history/graph_row.h"

#include <QList>
#include <QPainterPath>

class QPainter;

namespace corvask {

// One row's slice of the commit graph, from the row's top edge to its bottom edge. Every lane sits at
// the same x in every row and every line that leaves a row reaches its bottom edge, so the slices of
// stacked rows join into one graph. Looks at no other row. Lanes the layout squeezes are drawn faded,
// all but the commit's own and the lines to its parents, so the commit stays easy to follow.
class CommitGraph {
  public:
    // A line or curve of the slice, drawn in its lane's colour.
    struct Stroke {
        QPainterPath path;
        int lane = 0;
    };

    static constexpr qreal laneSpacing = GraphLayout::laneSpacing;
    static constexpr qreal lineWidth = 1.6;
    static constexpr qreal dotDiameter = 8;
    static constexpr qreal ringWidth = 2;

    explicit CommitGraph(const GraphRow& row, GraphLayout layout = {}) : row(row), layout(layout) {}

    // Where lane l is drawn at full spacing, from the graph area's leading edge.
    static constexpr qreal x(int lane) { return GraphLayout::plainX(lane); }
    // The lane colours in order; lane l takes entry l mod 5.
    static const QList<Color>& laneColors();
    static Color laneColor(int lane);

    // The slice's lines and curves for a row `height` high, in drawing order: passing lanes, the
    // line from above, joining lanes, then the lines to the parents.
    QList<Stroke> strokes(qreal height) const;
    // The commit's dot, centred at mid-height of its lane.
    QRectF dot(qreal height) const;

    // Draws the slice with its top-left corner at the painter's origin; the dot is filled with the
    // canvas and ringed in its lane's colour, over every line.
    void draw(QPainter* painter, qreal height, bool dark) const;

  private:
    static constexpr qsizetype maxColors = 8;

    // The strokes without the passing lanes.
    QList<Stroke> ownStrokes(qreal height) const;
    // The passing lanes, as bars.
    void drawPassing(QPainter* painter, qreal height, bool dark) const;

    const GraphRow& row;
    GraphLayout layout;
};

} // namespace corvask
