#include "kit/history/graph_columns.h"
#include "support/isolation.h"

#include <random>
#include <set>

using namespace corvask;

namespace {

QList<int> listOf(const std::set<int>& columns) {
    return QList<int>(columns.cbegin(), columns.cend());
}

} // namespace

class GraphColumnsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Columns held without a node, in one leaf and across branches: the set answers as a plain
    // sorted list would, and every copy keeps what it held when the original changes on.
    void answersAsASortedListAndCopiesStayPut_data() {
        QTest::addColumn<int>("widest");
        QTest::newRow("below 64") << 64;
        QTest::newRow("one leaf") << 512;
        QTest::newRow("branches") << 5000;
        QTest::newRow("three levels") << 40000;
    }

    void answersAsASortedListAndCopiesStayPut() {
        QFETCH(int, widest);
        std::mt19937 dice(7);
        GraphColumns columns;
        std::set<int> model;
        QList<QPair<GraphColumns, QList<int>>> copies;
        for (int step = 0; step < 3000; ++step) {
            const int column = int(dice() % unsigned(widest));
            if (dice() % 3 == 0) {
                columns.remove(column);
                model.erase(column);
            } else {
                columns.insert(column);
                model.insert(column);
            }
            if (step % 100 == 0) copies.append({columns, listOf(model)});
        }
        QCOMPARE(columns.toList(), listOf(model));
        QCOMPARE(columns.size(), qsizetype(model.size()));
        for (int column = -1; column <= widest; ++column) {
            QCOMPARE(columns.contains(column), model.count(column) == 1);
            const auto after = model.lower_bound(std::max(column, 0));
            QCOMPARE(columns.next(column), after == model.end() ? -1 : *after);
        }
        for (const auto& [copy, list] : std::as_const(copies)) {
            QCOMPARE(copy.toList(), list);
            QCOMPARE(copy == GraphColumns(list), true);
        }
    }

    // Sets of equal columns are equal and hash alike however they were built; one column more or
    // less, anywhere, makes them differ.
    void equalityFollowsTheColumns() {
        GraphColumns grown{1, 5, 700};
        grown.insert(9000);
        grown.remove(9000);
        grown.remove(700);
        const GraphColumns plain{1, 5};
        QVERIFY(grown == plain);
        QCOMPARE(qHash(grown), qHash(plain));
        QVERIFY(GraphColumns() == GraphColumns(QList<int>{}));
        for (const int other : {0, 63, 64, 700, 9000}) {
            GraphColumns changed = grown;
            changed.insert(other);
            QVERIFY2(!(changed == plain), QByteArray::number(other));
            QVERIFY2(!(plain == changed), QByteArray::number(other));
        }
        GraphColumns fewer = plain;
        fewer.remove(5);
        QVERIFY(!(fewer == plain));
    }
};

CORVASK_TEST_MAIN(GraphColumnsTest)
#include "test_graph_columns.moc"
