#include "app/ui/tokens.h"
#include "app/views/history/commit_graph.h"
#include "support/widgets_test_main.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtMath>

#include <memory>

using namespace corvask;

namespace {

// A stroke's points: its start, then each element after it (control points and ends).
QList<QPointF> points(const QPainterPath& path) {
    QList<QPointF> list;
    for (int i = 0; i < path.elementCount(); ++i)
        list.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return list;
}

struct Drawn {
    int lane;
    QList<QPointF> points;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

QList<Drawn> drawn(const GraphRow& row) {
    QList<Drawn> list;
    for (const CommitGraph::Stroke& stroke : CommitGraph(row).strokes(46))
        list.append({stroke.lane, points(stroke.path)});
    return list;
}

GraphRow rowOf(int lane, bool fromAbove, GraphColumns passing, QList<int> joining, QList<int> toParents) {
    GraphRow row;
    row.lane = lane;
    row.fromAbove = fromAbove;
    row.passing = std::move(passing);
    row.joining = std::move(joining);
    row.toParents = std::move(toParents);
    row.width = 1;
    return row;
}

} // namespace

Q_DECLARE_METATYPE(GraphRow)
Q_DECLARE_METATYPE(QList<Drawn>)

char* toString(const Drawn& drawn) {
    QString text = QStringLiteral("lane %1:").arg(drawn.lane);
    for (const QPointF& point : drawn.points)
        text += QStringLiteral(" (%1, %2)").arg(point.x()).arg(point.y());
    return qstrdup(text.toUtf8().constData());
}

class CommitGraphTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void lanesSitTwelveApartWithFiveColours() {
        QCOMPARE(CommitGraph::x(0), 10.0);
        QCOMPARE(CommitGraph::x(1), 22.0);
        QCOMPARE(CommitGraph::x(6), 82.0);
        QCOMPARE(CommitGraph::laneColor(6), Color::working);
        QCOMPARE(CommitGraph::laneColor(5), CommitGraph::laneColor(0));
        QCOMPARE(CommitGraph::laneColors(),
                 (QList<Color>{Color::inkSecondary, Color::working, Color::positive, Color::syntaxKeyword,
                               Color::syntaxString}));
    }

    void strokes_data() {
        QTest::addColumn<GraphRow>("row");
        QTest::addColumn<QList<Drawn>>("expected");
        QTest::newRow("a commit on a line")
            << rowOf(0, true, {}, {}, {0})
            << QList<Drawn>{{0, {{10, 0}, {10, 23}}}, {0, {{10, 23}, {10, 46}}}};
        QTest::newRow("a branch tip starts at its ring")
            << rowOf(0, false, {}, {}, {0}) << QList<Drawn>{{0, {{10, 23}, {10, 46}}}};
        QTest::newRow("a root ends at its ring")
            << rowOf(1, true, {0}, {}, {})
            << QList<Drawn>{{0, {{10, 0}, {10, 46}}}, {1, {{22, 0}, {22, 23}}}};
        // The merge leaves its ring steeply and bends into the parent's lane near the bottom edge.
        QTest::newRow("a merge") << rowOf(0, true, {}, {}, {0, 2})
                                 << QList<Drawn>{{0, {{10, 0}, {10, 23}}},
                                                 {0, {{10, 23}, {10, 46}}},
                                                 {2, {{10, 23}, {10, 34.5}, {34, 29.9}, {34, 46}}}};
        // A lane that ends here arrives at the ring from above, in its own colour.
        QTest::newRow("a joining lane") << rowOf(0, true, {}, {1}, {0})
                                        << QList<Drawn>{{0, {{10, 0}, {10, 23}}},
                                                        {1, {{22, 0}, {22, 16.1}, {10, 11.5}, {10, 23}}},
                                                        {0, {{10, 23}, {10, 46}}}};
        QTest::newRow("lane 6 beside passing lanes") << rowOf(6, true, {0, 3}, {}, {6})
                                                     << QList<Drawn>{{0, {{10, 0}, {10, 46}}},
                                                                     {3, {{46, 0}, {46, 46}}},
                                                                     {6, {{82, 0}, {82, 23}}},
                                                                     {6, {{82, 23}, {82, 46}}}};
    }

    void strokes() {
        QFETCH(GraphRow, row);
        QFETCH(QList<Drawn>, expected);
        const QList<Drawn> actual = drawn(row);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            QCOMPARE(actual[i].lane, expected[i].lane);
            QCOMPARE(actual[i].points.size(), expected[i].points.size());
            for (qsizetype p = 0; p < actual[i].points.size(); ++p) {
                QVERIFY2(qAbs(actual[i].points[p].x() - expected[i].points[p].x()) < 1e-9 &&
                             qAbs(actual[i].points[p].y() - expected[i].points[p].y()) < 1e-9,
                         std::unique_ptr<char[]>(toString(actual[i])).get());
            }
        }
    }

    // A graph wider than a third of the row keeps its first lanes at full spacing and squeezes the rest
    // into a band two lanes wide, never wider than the lanes would be unsqueezed.
    void graphLayout_data() {
        QTest::addColumn<int>("lanes");
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("firstSqueezed"); // -1: none
        QTest::newRow("fits") << 2 << 400.0 << 34.0 << -1;
        QTest::newRow("four lanes in a narrow row") << 4 << 90.0 << 58.0 << -1;
        QTest::newRow("six lanes still fit the least room") << 6 << 90.0 << 82.0 << -1;
        QTest::newRow("seven in a narrow row") << 7 << 90.0 << 82.0 << 4;
        QTest::newRow("forty at 300") << 40 << 300.0 << 94.0 << 5;
        QTest::newRow("a hundred at 500") << 100 << 500.0 << 166.0 << 11;
    }

    void graphLayout() {
        QFETCH(int, lanes);
        QFETCH(qreal, rowWidth);
        QFETCH(qreal, width);
        QFETCH(int, firstSqueezed);
        const GraphLayout layout(lanes, rowWidth);
        QCOMPARE(layout.width(), width);
        QVERIFY(layout.width() <= std::max(rowWidth / 3, GraphLayout::plainWidth(4) + 24));
        QVERIFY(layout.width() <= GraphLayout::plainWidth(lanes));
        for (int lane = 0; lane < lanes; ++lane) {
            QCOMPARE(layout.isSqueezed(lane), firstSqueezed >= 0 && lane >= firstSqueezed);
            if (!layout.isSqueezed(lane)) QCOMPARE(layout.x(lane), CommitGraph::x(lane));
            if (lane > 0) QVERIFY(layout.x(lane) > layout.x(lane - 1));
        }
        // A row whose lines end early leaves its text the room after them.
        GraphRow narrow;
        narrow.lane = 0;
        narrow.width = 1;
        QCOMPARE(layout.widthOf(narrow), 22.0);
        GraphRow last;
        last.lane = lanes - 1;
        last.width = lanes;
        QCOMPARE(layout.widthOf(last), width);
    }

    // In the squeezed band, lanes passing by are faded; the commit's own lane and its line to the parent
    // keep their full colour.
    void squeezedLanesFadeButTheCommitsOwnStays() {
        const GraphLayout layout(40, 300);
        const GraphRow row = rowOf(21, true, {31}, {}, {21});
        QImage image(100, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            CommitGraph(row, layout).draw(&painter, 46, false);
        }
        // The most opaque pixel across a line's width, at a height.
        const auto strongest = [&](qreal x, int y) {
            int alpha = 0;
            for (int at = int(x) - 1; at <= int(x) + 2; ++at)
                alpha = std::max(alpha, image.pixelColor(at, y).alpha());
            return alpha;
        };
        QVERIFY(std::abs(layout.x(21) - layout.x(31)) > 4);
        // Lanes 21 and 31 share a colour.
        const int own = strongest(layout.x(21), 2);
        QVERIFY(strongest(layout.x(21), 44) >= own - 10);
        const int passing = strongest(layout.x(31), 2);
        QVERIFY2(passing > 0 && passing * 2 < own, qPrintable(QStringLiteral("%1 %2").arg(passing).arg(own)));
    }

    // Thousands of lanes passing through the squeezed band paint it whole, with no gap and nothing past
    // its last lane.
    void thousandsOfSqueezedLanesFillTheirBand() {
        const int lanes = 3000;
        const GraphLayout layout(lanes, 300);
        QList<int> passing;
        for (int lane = 1; lane < lanes; ++lane)
            passing.append(lane);
        int firstSqueezed = 1;
        while (!layout.isSqueezed(firstSqueezed))
            ++firstSqueezed;
        QImage image(400, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            CommitGraph(rowOf(0, true, passing, {}, {0}), layout).draw(&painter, 46, false);
        }
        const int from = qCeil(layout.x(firstSqueezed));
        const int to = qFloor(layout.x(lanes - 1));
        QVERIFY(to - from > 10);
        for (int x = from; x <= to; ++x) {
            const int alpha = image.pixelColor(x, 10).alpha();
            QVERIFY2(alpha > 0, qPrintable(QStringLiteral("x %1").arg(x)));
        }
        for (int x = to + 3; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, 10).alpha(), 0);
    }

    // Lanes passing by are drawn a colour at a time; each keeps its own lane's colour, in light and dark.
    void passingLanesKeepTheirColours() {
        const GraphRow row = rowOf(7, true, {0, 1, 2, 3, 4, 5, 6}, {}, {7});
        for (const bool dark : {false, true}) {
            QImage image(120, 46, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                CommitGraph(row).draw(&painter, 46, dark);
            }
            for (int lane = 0; lane < 7; ++lane) {
                const QColor drawn = image.pixelColor(int(CommitGraph::x(lane)), 10);
                const QColor wanted = Tokens::color(CommitGraph::laneColor(lane), dark);
                QVERIFY2(
                    qAbs(drawn.red() - wanted.red()) < 40 && qAbs(drawn.green() - wanted.green()) < 40 &&
                        qAbs(drawn.blue() - wanted.blue()) < 40 && drawn.alpha() > 150,
                    qPrintable(QStringLiteral("lane %1: %2").arg(lane).arg(drawn.name(QColor::HexArgb))));
            }
        }
    }

    // A lane passing behind the commit is covered by the ring's canvas fill; the ring is on top.
    void theRingIsDrawnOverEveryLine() {
        const GraphRow row = rowOf(1, true, {0}, {2}, {1, 0});
        QImage image(60, 46, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            CommitGraph(row).draw(&painter, 46, false);
        }
        const QColor canvas = Tokens::color(Color::canvas, false);
        QCOMPARE(image.pixelColor(22, 23).rgb(), canvas.rgb());
        const QColor ring = image.pixelColor(22, 23 - 4);
        const QColor lane = Tokens::color(Color::working, false);
        QVERIFY2(qAbs(ring.red() - lane.red()) < 40 && qAbs(ring.blue() - lane.blue()) < 40,
                 qPrintable(ring.name()));
        // The passing lane runs from edge to edge.
        QVERIFY(image.pixelColor(10, 0).alpha() > 0);
        QVERIFY(image.pixelColor(10, 45).alpha() > 0);
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitGraphTest)
#include "test_commit_graph.moc"
