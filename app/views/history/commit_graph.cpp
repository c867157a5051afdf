#include "app/views/history/commit_graph.h"

#include <QPainter>

namespace corvask {

namespace {

constexpr float squeezedAlpha = 0.35f;

} // namespace

const QList<Color>& CommitGraph::laneColors() {
    static const QList<Color> colors{Color::inkSecondary, Color::working, Color::positive,
                                     Color::syntaxKeyword, Color::syntaxString};
    return colors;
}

Color CommitGraph::laneColor(int lane) {
    const QList<Color>& colors = laneColors();
    return colors.at(((lane % colors.size()) + colors.size()) % colors.size());
}

QList<CommitGraph::Stroke> CommitGraph::strokes(qreal height) const {
    const auto x = [this](int lane) { return layout.x(lane); };
    const qreal mid = height / 2;
    const qreal own = x(row.lane);
    QList<Stroke> result;
    result.reserve(row.passing.size() + row.joining.size() + row.toParents.size() + 1);
    const auto line = [&](int lane, QPointF from, QPointF to) {
        QPainterPath path(from);
        path.lineTo(to);
        result.append({std::move(path), lane});
    };
    for (const int lane : row.passing)
        line(lane, {x(lane), 0}, {x(lane), height});
    if (row.fromAbove) line(row.lane, {own, 0}, {own, mid});
    for (const int lane : row.joining) {
        QPainterPath path(QPointF(x(lane), 0));
        path.cubicTo(QPointF(x(lane), 0.7 * mid), QPointF(own, 0.5 * mid), QPointF(own, mid));
        result.append({std::move(path), lane});
    }
    for (qsizetype i = 0; i < row.toParents.size(); ++i) {
        const int lane = row.toParents.at(i);
        if (i == 0) {
            line(row.lane, {own, mid}, {own, height});
            continue;
        }
        QPainterPath path(QPointF(own, mid));
        path.cubicTo(QPointF(own, 1.5 * mid), QPointF(x(lane), 1.3 * mid), QPointF(x(lane), height));
        result.append({std::move(path), lane});
    }
    return result;
}

QRectF CommitGraph::dot(qreal height) const {
    const qreal radius = dotDiameter / 2;
    return {layout.x(row.lane) - radius, height / 2 - radius, dotDiameter, dotDiameter};
}

void CommitGraph::draw(QPainter* painter, qreal height, bool dark) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    QPen pen;
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    const QList<Stroke> all = strokes(height);
    // The commit's own lines: the one from above (after the passing lanes) and those to its parents
    // (at the end).
    const qsizetype toParentsFrom = all.size() - row.toParents.size();
    const qsizetype fromAboveAt = row.fromAbove ? toParentsFrom - row.joining.size() - 1 : -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Stroke& stroke = all.at(i);
        QColor color = Tokens::color(laneColor(stroke.lane), dark);
        if (i < toParentsFrom && i != fromAboveAt && layout.isSqueezed(stroke.lane))
            color.setAlphaF(color.alphaF() * squeezedAlpha);
        pen.setColor(color);
        painter->setPen(pen);
        // Straight lanes are most of a graph, and a line is far cheaper to draw than a path.
        if (stroke.path.elementCount() == 2)
            painter->drawLine(stroke.path.elementAt(0), stroke.path.elementAt(1));
        else
            painter->drawPath(stroke.path);
    }
    pen.setWidthF(ringWidth);
    pen.setColor(Tokens::color(laneColor(row.lane), dark));
    painter->setPen(pen);
    painter->setBrush(Tokens::color(Color::canvas, dark));
    painter->drawEllipse(dot(height));
    painter->restore();
}

} // namespace corvask
