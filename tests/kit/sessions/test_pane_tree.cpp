/*
 * Checks how a tree of panes is edited, measured, walked and stored. Most slots come in pairs: the
 * one ending in _data fills a table, and its partner runs once per row, fetching the cells by
 * column name. P, H and V build the trees over short string ids, so a row reads as a picture of
 * the layout before and after. Only the JSON slots use UUID ids, because the encoded form of an id
 * is part of what they check.
 */
#include "kit/sessions/pane_tree.h"
#include "support/isolation.h"

#include <QJsonDocument>

using namespace corvask;

using Tree = PaneTree<QString>;
using MaybeTree = std::optional<Tree>;
using MaybeId = std::optional<QString>;

namespace {

Tree P(const char* id) {
    return Tree::pane(QString::fromLatin1(id));
}
// The list goes in as given, without tidying: H({}) stays an empty split and H({P("A")}) stays a
// split around one pane. Rows that need such odd shapes rely on this.
Tree H(QList<Tree> children) {
    return Tree::split(PaneAxis::horizontal, std::move(children));
}
Tree V(QList<Tree> children) {
    return Tree::split(PaneAxis::vertical, std::move(children));
}

// QJsonObject keeps its keys sorted, so equal trees give the same text and the result can be
// compared as a string.
QString json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

namespace QTest {
// QCOMPARE calls this to print both trees when they differ. QTest frees the result with delete[],
// so it has to come from qstrdup and not point into a temporary.
template <> char* toString(const Tree& tree) {
    return qstrdup(json(tree.toJson()).toUtf8().constData());
}
} // namespace QTest

// Test tables store their cells by metatype, so the types used as columns are declared here. The
// macro specialises a Qt template and must stay at global scope, outside the namespaces above.
Q_DECLARE_METATYPE(Tree)
Q_DECLARE_METATYPE(MaybeTree)
Q_DECLARE_METATYPE(MaybeId)
Q_DECLARE_METATYPE(PaneAxis)
Q_DECLARE_METATYPE(PaneDirection)
Q_DECLARE_METATYPE(QList<Tree>)

class PaneTreeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The axis asked for is compared with that of the split directly holding the target. If they
    // agree, N becomes a sibling right after the target; otherwise the target gives way to a new
    // two-child split with the target first and N second.
    void splitting_data() {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("target");
        QTest::addColumn<PaneAxis>("axis");
        QTest::addColumn<Tree>("expected");
        // The new pane is always N.
        const PaneAxis h = PaneAxis::horizontal, v = PaneAxis::vertical;
        // A lone pane has no split around it, so the result is a new split whichever axis is asked
        // for.
        QTest::newRow("one pane") << P("A") << "A" << h << H({P("A"), P("N")});
        QTest::newRow("along the split: a sibling right after")
            << H({P("A"), P("B"), P("C")}) << "B" << h << H({P("A"), P("B"), P("N"), P("C")});
        QTest::newRow("across the split: a nested split")
            << H({P("A"), P("B")}) << "B" << v << H({P("A"), V({P("B"), P("N")})});
        // B's own parent is the vertical split, so N joins that one. The horizontal root plays no
        // part, though a check against the root alone would nest here.
        QTest::newRow("deeper, along the inner split")
            << H({P("A"), V({P("B"), P("C")})}) << "B" << v << H({P("A"), V({P("B"), P("N"), P("C")})});
        QTest::newRow("deeper, across the inner split")
            << H({P("A"), V({P("B"), P("C")})}) << "C" << h << H({P("A"), V({P("B"), H({P("C"), P("N")})})});
        // An unknown target leaves the tree equal to what it was; N is not added somewhere else.
        QTest::newRow("target not in the tree") << H({P("A"), P("C")}) << "X" << v << H({P("A"), P("C")});
    }
    void splitting() {
        QFETCH(Tree, tree);
        QFETCH(QString, target);
        QFETCH(PaneAxis, axis);
        QFETCH(Tree, expected);
        QCOMPARE(tree.splitting(target, axis, QStringLiteral("N")), expected);
    }

    // Expected values are optional because a tree cannot be empty after a removal: no value means
    // that no pane is left. A split reduced to one child is replaced by that child, at each level
    // on the way up.
    void removing_data() {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<MaybeTree>("expected");
        QTest::newRow("the only pane") << P("A") << "A" << MaybeTree();
        QTest::newRow("another pane") << P("A") << "B" << MaybeTree(P("A"));
        QTest::newRow("one of two") << H({P("A"), P("B")}) << "A" << MaybeTree(P("B"));
        // Without B the vertical split holds only H(C, D) and gives way to it. That split now sits
        // directly in another horizontal one, so its children are spliced in: H(A, H(C, D))
        // becomes H(A, C, D).
        QTest::newRow("nested splits dissolve")
            << H({P("A"), V({P("B"), H({P("C"), P("D")})})}) << "B" << MaybeTree(H({P("A"), P("C"), P("D")}));
        QTest::newRow("inner split shrinks")
            << H({P("A"), V({P("B"), P("C"), P("D")})}) << "C" << MaybeTree(H({P("A"), V({P("B"), P("D")})}));
        // Both A panes go, at different depths. The inner split is left with B alone and
        // dissolves, then the outer one does the same, leaving the bare pane B.
        QTest::newRow("every pane of the id") << V({P("A"), H({P("B"), P("A")})}) << "A" << MaybeTree(P("B"));
        // The outer split has one child from the start, a shape that splitting does not give but
        // stored data may. It dissolves during the removal even though the pane removed was deeper
        // down.
        QTest::newRow("decoded single-child split")
            << H({V({P("A"), P("B"), P("C")})}) << "C" << MaybeTree(V({P("A"), P("B")}));
        QTest::newRow("not in the tree") << H({P("A"), P("B")}) << "X" << MaybeTree(H({P("A"), P("B")}));
    }
    void removing() {
        QFETCH(Tree, tree);
        QFETCH(QString, removed);
        QFETCH(MaybeTree, expected);
        QCOMPARE(tree.removing(removed), expected);
    }

    // Ids come in depth-first order, first child first. Cycling and the tie-breaks between
    // neighbours lean on the same order.
    void idsAndRects() {
        const Tree tree = H({P("A"), V({P("B"), P("C")}), P("D")});
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE(tree.ids(), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(tree.contains(QStringLiteral("C")) && !tree.contains(QStringLiteral("X")));

        const auto columns = H({P("A"), P("B"), P("C")}).rects(PaneRect{0, 0, 1, 1});
        QCOMPARE(columns.size(), 3);
        QCOMPARE(columns.value(QStringLiteral("A")), (PaneRect{0, 0, 1.0 / 3, 1}));
        QCOMPARE(columns.value(QStringLiteral("B")), (PaneRect{1.0 / 3, 0, 1.0 / 3, 1}));
        QCOMPARE(columns.value(QStringLiteral("C")), (PaneRect{2.0 / 3, 0, 1.0 / 3, 1}));

        // Each child of a split gets an equal share, however many panes it holds. The width 300
        // makes three columns of 100 starting at x 10, 110 and 210; the middle one halves its
        // height of 100, so B starts at y 20 and C at y 70.
        const auto nested = tree.rects(PaneRect{10, 20, 300, 100});
        QCOMPARE(nested.value(QStringLiteral("B")), (PaneRect{110, 20, 100, 50}));
        QCOMPARE(nested.value(QStringLiteral("C")), (PaneRect{110, 70, 100, 50}));
        QCOMPARE(nested.value(QStringLiteral("D")), (PaneRect{210, 20, 100, 100}));

        // The first pane of a repeated id wins; a split without children has no panes.
        QCOMPARE(V({P("A"), P("A")}).rects(PaneRect{0, 0, 1, 1}).value(QStringLiteral("A")),
                 (PaneRect{0, 0, 1, 0.5}));
        QVERIFY(H({}).rects(PaneRect{0, 0, 1, 1}).isEmpty());
    }

    // Neighbours follow from the rectangles, not from the nesting: a candidate must lie on the
    // asked side and share some extent with the starting pane. The nearest wins, then the closest
    // centre, then the first in tree order.
    void neighbor_data() {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QString>("from");
        QTest::addColumn<PaneDirection>("direction");
        QTest::addColumn<MaybeId>("expected");
        using D = PaneDirection;
        // In a unit square A fills the left half, B the upper right quarter and C the lower right.
        // Seen from A, whose centre is at height 0.5, the centres of B and C at 0.25 and 0.75 are
        // equally far, so B wins by order.
        const Tree side = H({P("A"), V({P("B"), P("C")})});
        QTest::newRow("right: tie goes to the first") << side << "A" << D::right << MaybeId("B");
        QTest::newRow("left from the lower") << side << "C" << D::left << MaybeId("A");
        QTest::newRow("up") << side << "C" << D::up << MaybeId("B");
        QTest::newRow("down") << side << "B" << D::down << MaybeId("C");
        QTest::newRow("nothing above") << side << "B" << D::up << MaybeId();
        QTest::newRow("nothing to the left") << side << "A" << D::left << MaybeId();
        QTest::newRow("not in the tree") << side << "X" << D::left << MaybeId();
        const Tree grid = V({H({P("A"), P("B")}), H({P("C"), P("D")})});
        QTest::newRow("grid right") << grid << "A" << D::right << MaybeId("B");
        QTest::newRow("grid down") << grid << "B" << D::down << MaybeId("D");
        // B touches C only at the centre of the grid. Their horizontal extents, 0.5 to 1 and 0 to
        // 0.5, share a point but no length, so A is the answer.
        QTest::newRow("corner only is no neighbour") << grid << "C" << D::up << MaybeId("A");
        const Tree row = H({P("A"), P("B"), P("C")});
        QTest::newRow("nearest wins") << row << "A" << D::right << MaybeId("B");
        QTest::newRow("nearest wins leftwards") << row << "C" << D::left << MaybeId("B");
        QTest::newRow("nothing below in a row") << row << "B" << D::down << MaybeId();
        // The left column is cut in thirds and the right one in halves, so edges do not line up. B
        // spans 1/3 to 2/3 and overlaps D and E by 1/6 each, with both centres 0.25 away; the
        // order decides for D.
        const Tree uneven = H({V({P("A"), P("B"), P("C")}), V({P("D"), P("E")})});
        QTest::newRow("overlapping top") << uneven << "A" << D::right << MaybeId("D");
        QTest::newRow("equal offsets, first wins") << uneven << "B" << D::right << MaybeId("D");
        QTest::newRow("overlapping bottom") << uneven << "C" << D::right << MaybeId("E");
        // From E, centred at 0.75, both B and C overlap. C's centre at 5/6 is 1/12 away and B's at
        // 1/2 is 1/4 away, so C wins although B comes first in the tree.
        QTest::newRow("closest centre") << uneven << "E" << D::left << MaybeId("C");
        // B's bottom edge and C's top edge are worked out from thirds that a double cannot hold
        // exactly. The two may differ in the last bits, and B must still count as lying above C.
        QTest::newRow("thirds computed with rounding")
            << V({P("A"), P("B"), P("C")}) << "C" << D::up << MaybeId("B");
    }
    void neighbor() {
        QFETCH(Tree, tree);
        QFETCH(QString, from);
        QFETCH(PaneDirection, direction);
        QFETCH(MaybeId, expected);
        QCOMPARE(tree.neighbor(from, direction), expected);
    }

    // The offset is taken modulo the number of panes, here three in the order A, B, C, so a walk
    // wraps at both ends.
    void cycled() {
        const Tree row = H({P("A"), V({P("B"), P("C")})});
        const auto cycle = [&](const char* from, qint64 offset) {
            return row.cycled(QString::fromLatin1(from), offset);
        };
        QCOMPARE(cycle("A", -1), MaybeId("C"));
        QCOMPARE(cycle("C", 1), MaybeId("A"));
        QCOMPARE(cycle("A", 5), MaybeId("C"));
        // In C++ -4 % 3 is -1, not 2, so a negative remainder has to be brought back into range
        // before it can serve as an index.
        QCOMPARE(cycle("A", -4), MaybeId("C"));
        QCOMPARE(cycle("B", 0), MaybeId("B"));
        // The largest qint64 leaves 1 when divided by 3, and the smallest leaves -2, which is the
        // same step. Both lead from A to B, and the smallest cannot be negated without overflow,
        // so the sign must not be handled that way.
        QCOMPARE(cycle("A", std::numeric_limits<qint64>::max()), MaybeId("B"));
        QCOMPARE(cycle("A", std::numeric_limits<qint64>::min()), MaybeId("B"));
        QCOMPARE(cycle("X", 1), MaybeId());
        QCOMPARE(P("A").cycled(QStringLiteral("A"), 7), MaybeId("A"));
    }

    // Saved trees are matched against the known ids: unknown or already placed ids are removed
    // from the trees, and known ids without a place follow as single panes in the order of the
    // known list.
    void reconciled_data() {
        QTest::addColumn<QList<Tree>>("saved");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QList<Tree>>("expected");
        // The first tree claims A and B. The second loses B, so its split shrinks to the pane C,
        // and D, found in no tree, comes last as a tree of its own.
        QTest::newRow("an id is placed once; the unplaced follow")
            << QList<Tree>{H({P("A"), P("B")}), V({P("B"), P("C")})} << QStringList{"A", "B", "C", "D"}
            << QList<Tree>{H({P("A"), P("B")}), P("C"), P("D")};
        QTest::newRow("unknown ids go")
            << QList<Tree>{H({P("A"), P("X")})} << QStringList{"A"} << QList<Tree>{P("A")};
        QTest::newRow("nothing saved")
            << QList<Tree>{} << QStringList{"B", "A"} << QList<Tree>{P("B"), P("A")};
        // A tree that loses its last pane is dropped from the list, so no empty entry is left
        // where it stood.
        QTest::newRow("a tree of strangers disappears")
            << QList<Tree>{H({P("X"), P("Y")}), V({P("A"), P("B")})} << QStringList{"A", "B"}
            << QList<Tree>{V({P("A"), P("B")})};
        // The order of the known ids, C, A, B, does not rearrange what was saved; it matters only
        // for ids that have no place yet.
        QTest::newRow("shape kept around the gaps")
            << QList<Tree>{H({P("A"), V({P("X"), P("B"), P("C")})})} << QStringList{"C", "A", "B"}
            << QList<Tree>{H({P("A"), V({P("B"), P("C")})})};
        QTest::newRow("a known id listed twice gets one pane")
            << QList<Tree>{} << QStringList{"A", "A"} << QList<Tree>{P("A")};
    }
    void reconciled() {
        QFETCH(QList<Tree>, saved);
        QFETCH(QStringList, known);
        QFETCH(QList<Tree>, expected);
        QCOMPARE(Tree::reconciled(saved, known), expected);
    }

    void equalityAndHashing() {
        QVERIFY(H({P("A"), P("B")}) != V({P("A"), P("B")}));
        QVERIFY(H({P("A"), P("B")}) != H({P("B"), P("A")}));
        // A split around a single pane draws the same as the pane, yet the two are different
        // values.
        QVERIFY(P("A") != H({P("A")}));
        // Equal trees must hash alike for QSet to work. Unequal hashes are not demanded, since
        // different trees may collide; the set below relies on equality to tell them apart.
        QCOMPARE(qHash(H({P("A"), V({P("B"), P("C")})})), qHash(H({P("A"), V({P("B"), P("C")})})));
        QSet<Tree> trees{H({P("A"), P("B")}), H({P("A"), P("B")}), V({P("A"), P("B")})};
        QCOMPARE(trees.size(), 2);
    }

    void jsonRoundTrip() {
        const QUuid a = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
        const QUuid b = QUuid::fromString(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
        const QUuid c = QUuid::fromString(QStringLiteral("6ba7b812-9dad-11d1-80b4-00c04fd430c8"));
        using UuidTree = PaneTree<QUuid>;
        const UuidTree tree = UuidTree::split(
            PaneAxis::horizontal,
            {UuidTree::pane(a), UuidTree::split(PaneAxis::vertical, {UuidTree::pane(b), UuidTree::pane(c)})});
        const QJsonObject encoded = tree.toJson();
        // The kind is the one key of the outer object and its values sit under "_0" and "_1". Ids
        // are written in upper case without braces, unlike QUuid's own default text, so the
        // encoder has to convert them.
        const QString onePane =
            QString::fromUtf8(R"({"pane":{"_0":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8"}})");
        const QString splitStart = QString::fromUtf8(R"({"split":{"_0":"horizontal","_1":[{"pane")");
        QCOMPARE(json(UuidTree::pane(a).toJson()), onePane);
        QVERIFY(json(encoded).startsWith(splitStart));
        QCOMPARE(UuidTree::fromJson(encoded), tree);

        // Lower-case ids and unknown keys are fine.
        const QJsonDocument lenient = QJsonDocument::fromJson(
            R"({"extra":1,"pane":{"_0":"6ba7b810-9dad-11d1-80b4-00c04fd430c8","more":true}})");
        QCOMPARE(UuidTree::fromJson(lenient.object()), UuidTree::pane(a));
    }

    // An empty message means that any Error will do for the row; only the key count has its
    // wording checked.
    void decodingErrors_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString count = QStringLiteral("Invalid number of keys found, expected one.");
        const QByteArray id = R"("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")";
        QTest::newRow("no keys") << QByteArray("{}") << count;
        // Unknown keys are not counted, so this object has none of the expected ones and fails
        // just like an empty one.
        QTest::newRow("only unknown keys") << QByteArray(R"({"tab":{}})") << count;
        QTest::newRow("both keys") << R"({"pane":{"_0":)" + id + R"(},"split":{"_0":"vertical","_1":[]}})"
                                   << count;
        QTest::newRow("axis text") << QByteArray(R"({"split":{"_0":"diagonal","_1":[]}})") << QString();
        QTest::newRow("axis missing") << QByteArray(R"({"split":{"_1":[]}})") << QString();
        QTest::newRow("children missing") << QByteArray(R"({"split":{"_0":"vertical"}})") << QString();
        QTest::newRow("children not a list")
            << QByteArray(R"({"split":{"_0":"vertical","_1":{}}})") << QString();
        QTest::newRow("id missing") << QByteArray(R"({"pane":{}})") << QString();
        QTest::newRow("id not a UUID") << QByteArray(R"({"pane":{"_0":"session-1"}})") << QString();
        QTest::newRow("id a number") << QByteArray(R"({"pane":{"_0":1}})") << QString();
        QTest::newRow("payload not an object") << QByteArray(R"({"pane":)" + id + "}") << QString();
        // The first child is sound and the second is empty. The child's own error comes out
        // unchanged, so decoding one bad child fails the whole tree.
        QTest::newRow("bad child") << R"({"split":{"_0":"vertical","_1":[{"pane":{"_0":)" + id + R"(}},{}]}})"
                                   << count;
        QTest::newRow("not an object") << QByteArray(R"([{"pane":{"_0":)" + id + "}}]") << QString();
    }
    void decodingErrors() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // Each text must be well-formed JSON. Otherwise the row would test Qt's parser and not the
        // tree's decoder.
        QVERIFY(!document.isNull());
        const QJsonValue value =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        try {
            PaneTree<QUuid>::fromJson(value);
            // Reached only if decoding did not throw. QFAIL records the failure and ends the row;
            // an exception of a type other than Error is not caught here and fails the test too.
            QFAIL("decoded");
        } catch (const Error& error) {
            if (!message.isEmpty()) QCOMPARE(error.errorDescription(), message);
        }
    }
};

CORVASK_TEST_MAIN(PaneTreeTest)
#include "test_pane_tree.moc"
