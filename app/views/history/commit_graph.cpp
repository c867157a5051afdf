#include "app/views/history/commit_graph.h"

#include <QPainter>
#include <QVarLengthArray>
#include <QtMath>

#include <algorithm>
#include <array>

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
    QList<Stroke> result;
    result.reserve(row.passing.size() + row.joining.size() + row.toParents.size() + 1);
    for (const int lane : row.passing) {
        QPainterPath path({layout.x(lane), 0});
        path.lineTo({layout.x(lane), height});
        result.append({std::move(path), lane});
    }
    result.append(ownStrokes(height));
    return result;
}

QList<CommitGraph::Stroke> CommitGraph::ownStrokes(qreal height) const {
    const auto x = [this](int lane) { return layout.x(lane); };
    const qreal mid = height / 2;
    const qreal own = x(row.lane);
    QList<Stroke> result;
    result.reserve(row.joining.size() + row.toParents.size() + 1);
    const auto line = [&](int lane, QPointF from, QPointF to) {
        QPainterPath path(from);
        path.lineTo(to);
        result.append({std::move(path), lane});
    };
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

void CommitGraph::drawPassing(QPainter* painter, qreal height, bool dark) const {
    // Bars of one colour at a time, on whole pixels and without antialiasing: in a wide graph the
    // passing lanes are most of what is drawn, and the rasteriser hands every antialiased batch to its
    // threads and waits for them, which a busy machine makes slow. Squeezed lanes closer together than
    // a bar become one band.
    const qsizetype colors = laneColors().size();
    std::array<QVarLengthArray<QRect, 16>, 2 * maxColors> bars;
    Q_ASSERT(colors <= maxColors);
    const int barWidth = std::max(1, qRound(lineWidth));
    const int barHeight = qCeil(height);
    for (const int lane : row.passing) {
        const qsizetype shade = ((lane % colors) + colors) % colors + (layout.isSqueezed(lane) ? colors : 0);
        QVarLengthArray<QRect, 16>& rects = bars[size_t(shade)];
        const int left = qRound(layout.x(lane) - lineWidth / 2);
        if (!rects.isEmpty() && left >= rects.back().left() && left <= rects.back().right())
            rects.back().setRight(std::max(rects.back().right(), left + barWidth - 1));
        else
            rects.append(QRect(left, 0, barWidth, barHeight));
    }
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype shade = 0; shade < 2 * colors; ++shade) {
        const QVarLengthArray<QRect, 16>& rects = bars[size_t(shade)];
        if (rects.isEmpty()) continue;
        QColor color = Tokens::color(laneColors().at(shade % colors), dark);
        if (shade >= colors) color.setAlphaF(color.alphaF() * squeezedAlpha);
        painter->setBrush(color);
        painter->drawRects(rects.constData(), int(rects.size()));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void CommitGraph::draw(QPainter* painter, qreal height, bool dark) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawPassing(painter, height, dark);
    painter->setBrush(Qt::NoBrush);
    QPen pen;
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    const QList<Stroke> own = ownStrokes(height);
    // The line from above comes first and those to the parents last; the joining lines between keep
    // their lanes' fading.
    const qsizetype toParentsFrom = own.size() - row.toParents.size();
    const qsizetype fromAboveAt = row.fromAbove ? 0 : -1;
    for (qsizetype i = 0; i < own.size(); ++i) {
        const Stroke& stroke = own.at(i);
        QColor color = Tokens::color(laneColor(stroke.lane), dark);
        if (i < toParentsFrom && i != fromAboveAt && layout.isSqueezed(stroke.lane))
            color.setAlphaF(color.alphaF() * squeezedAlpha);
        // The commit's own lane above and below it is a bar as the passing lanes are: stroking it
        // antialiased costs a row more than its text. Its ends meet the next rows' and the dot.
        if (stroke.path.elementCount() == 2 && stroke.path.elementAt(0).x == stroke.path.elementAt(1).x) {
            const QPainterPath::Element from = stroke.path.elementAt(0);
            const QPainterPath::Element to = stroke.path.elementAt(1);
            const int top = qFloor(std::min(from.y, to.y));
            painter->fillRect(QRect(qRound(from.x - lineWidth / 2), top, std::max(1, qRound(lineWidth)),
                                    qCeil(std::max(from.y, to.y)) - top),
                              color);
            continue;
        }
        pen.setColor(color);
        painter->setPen(pen);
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
