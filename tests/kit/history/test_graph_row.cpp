#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/graph_row.h"
#include "kit/history/log_scope.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <random>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// A commit named by its hash, with parents given as one space-separated text.
Commit node(const char* hash, const char* parents = "") {
    Commit commit;
    commit.hash = QString::fromLatin1(hash);
    commit.parents = QString::fromLatin1(parents).split(u' ', Qt::SkipEmptyParts);
    return commit;
}

GraphRow row(int lane, QList<int> passing, bool fromAbove, QList<int> joining, QList<int> toParents,
             int width) {
    return {lane, fromAbove, width, std::move(passing), std::move(joining), std::move(toParents)};
}

QList<int> columns(int from, int to, int except = -1) {
    QList<int> result;
    for (int column = from; column < to; ++column)
        if (column != except) result << column;
    return result;
}

void compareRows(const QList<GraphRow>& actual, const QList<GraphRow>& expected) {
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const GraphRow& a = actual[i];
        const GraphRow& e = expected[i];
        const QByteArray where = "row " + QByteArray::number(i);
        QVERIFY2(a.lane == e.lane, where);
        QVERIFY2(a.passing == e.passing, where);
        QVERIFY2(a.fromAbove == e.fromAbove, where);
        QVERIFY2(a.joining == e.joining, where);
        QVERIFY2(a.toParents == e.toParents, where);
        QVERIFY2(a.width == e.width, where);
    }
}

// The lane walk as written down, one linear search per hash: the reference the layout must match.
QList<GraphRow> plainRows(const QList<Commit>& commits) {
    QList<GraphRow> rows;
    QList<QString> lanes;
    auto slotFor = [&lanes](const QString& hash, bool* found = nullptr) {
        const qsizetype held = lanes.indexOf(hash);
        if (found) *found = held >= 0;
        if (held >= 0) return int(held);
        const qsizetype empty = lanes.indexOf(QString());
        if (empty >= 0) return int(empty);
        lanes.append(QString());
        return int(lanes.size() - 1);
    };
    for (const Commit& commit : commits) {
        GraphRow row;
        row.lane = slotFor(commit.hash, &row.fromAbove);
        const int before = int(lanes.size());
        QList<int> passing;
        for (int index = 0; index < before; ++index) {
            if (index == row.lane || lanes[index].isEmpty()) continue;
            if (lanes[index] == commit.hash) {
                row.joining.append(index);
                lanes[index].clear();
            } else {
                passing.append(index);
            }
        }
        lanes[row.lane] = commit.parents.value(0);
        if (!commit.parents.isEmpty()) row.toParents.append(row.lane);
        for (qsizetype parent = 1; parent < commit.parents.size(); ++parent) {
            const int slot = slotFor(commit.parents[parent]);
            lanes[slot] = commit.parents[parent];
            row.toParents.append(slot);
        }
        while (!lanes.isEmpty() && lanes.last().isEmpty())
            lanes.removeLast();
        row.width = std::max({before, int(lanes.size()), row.lane + 1});
        row.passing = passing;
        rows.append(row);
    }
    return rows;
}

// A made-up history in log order: each commit's parents come later in the list or not at all (the
// log was cut short), with roots, merges of up to four parents and children sharing parents. The
// first `tips` commits reach far down, so that many lines run side by side.
QList<Commit> tangledHistory(int count, int tips, unsigned seed) {
    std::mt19937 dice(seed);
    auto name = [](int index) { return QStringLiteral("c%1").arg(index); };
    QList<Commit> commits;
    for (int index = 0; index < count; ++index) {
        Commit commit;
        commit.hash = name(index);
        const unsigned kind = dice() % 10;
        const int parents = kind == 0 ? 0 : kind <= 2 ? 2 + int(dice() % 3) : 1;
        for (int parent = 0; parent < parents; ++parent) {
            const int reach = index < tips      ? count / 2 + int(dice() % unsigned(count / 2))
                              : dice() % 5 == 0 ? int(dice() % unsigned(count))
                                                : 1 + int(dice() % 3);
            commit.parents << name(index + reach);
        }
        commits << commit;
    }
    return commits;
}

} // namespace

class GraphRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void rows_data() {
        QTest::addColumn<QList<Commit>>("commits");
        QTest::addColumn<QList<GraphRow>>("expected");
        QTest::newRow("empty") << QList<Commit>() << QList<GraphRow>();
        QTest::newRow("linear") << QList<Commit>{node("c", "b"), node("b", "a"), node("a")}
                                << QList<GraphRow>{row(0, {}, false, {}, {0}, 1),
                                                   row(0, {}, true, {}, {0}, 1), row(0, {}, true, {}, {}, 1)};
        QTest::newRow("two tips with one parent")
            << QList<Commit>{node("t1", "p"), node("t2", "p"), node("p")}
            << QList<GraphRow>{row(0, {}, false, {}, {0}, 1), row(1, {0}, false, {}, {1}, 2),
                               row(0, {}, true, {1}, {}, 2)};
        QTest::newRow("merge, then both sides")
            << QList<Commit>{node("m", "a b"), node("a", "c"), node("b", "c"), node("c")}
            << QList<GraphRow>{row(0, {}, false, {}, {0, 1}, 2), row(0, {1}, true, {}, {0}, 2),
                               row(1, {0}, true, {}, {1}, 2), row(0, {}, true, {1}, {}, 2)};
        // Lanes [p1, p2, p3]; p2 ends, leaving a hole in the middle that the next stranger takes.
        // A further parent that a lane already expects shares it (passing and toParents both name 2);
        // one that nobody expects gets a new lane at the right. A root in the last lane trims it but
        // the row still counts it.
        QTest::newRow("holes, shared lanes and trimming")
            << QList<Commit>{node("t1", "p1"),  node("t2", "p2"), node("t3", "p3"),
                             node("p2"),        node("t4", "p4"), node("p1", "q p3"),
                             node("p4", "q r"), node("p3"),       node("q")}
            << QList<GraphRow>{row(0, {}, false, {}, {0}, 1),       row(1, {0}, false, {}, {1}, 2),
                               row(2, {0, 1}, false, {}, {2}, 3),   row(1, {0, 2}, true, {}, {}, 3),
                               row(1, {0, 2}, false, {}, {1}, 3),   row(0, {1, 2}, true, {}, {0, 2}, 3),
                               row(1, {0, 2}, true, {}, {1, 3}, 4), row(2, {0, 1, 3}, true, {}, {}, 4),
                               row(0, {3}, true, {1}, {}, 4)};
        QTest::newRow("a further parent fills a hole")
            << QList<Commit>{node("x", "a"), node("w", "e"), node("y", "b"),
                             node("a"),      node("e"),      node("z", "c d")}
            << QList<GraphRow>{row(0, {}, false, {}, {0}, 1),     row(1, {0}, false, {}, {1}, 2),
                               row(2, {0, 1}, false, {}, {2}, 3), row(0, {1, 2}, true, {}, {}, 3),
                               row(1, {2}, true, {}, {}, 3),      row(0, {2}, false, {}, {0, 1}, 3)};
        QTest::newRow("octopus merge")
            << QList<Commit>{node("m", "a b c d"), node("d", "r"), node("b", "r"),
                             node("a", "r"),       node("c", "r"), node("r")}
            << QList<GraphRow>{row(0, {}, false, {}, {0, 1, 2, 3}, 4), row(3, {0, 1, 2}, true, {}, {3}, 4),
                               row(1, {0, 2, 3}, true, {}, {1}, 4),    row(0, {1, 2, 3}, true, {}, {0}, 4),
                               row(2, {0, 1, 3}, true, {}, {2}, 4),    row(0, {}, true, {1, 2, 3}, {}, 4)};
        QTest::newRow("a root while a lane waits")
            << QList<Commit>{node("x", "a"), node("y"), node("a")}
            << QList<GraphRow>{row(0, {}, false, {}, {0}, 1), row(1, {0}, false, {}, {}, 2),
                               row(0, {}, true, {}, {}, 1)};
    }

    void rows() {
        QFETCH(QList<Commit>, commits);
        QFETCH(QList<GraphRow>, expected);
        compareRows(GraphRow::rows(commits), expected);
    }

    // Fifty branches from one root, three commits each, committed in turn and joined by an octopus
    // merge: every branch keeps its own column from the merge down to the root.
    void fiftyParallelLanes() {
        constexpr int lanes = 50, perLane = 3;
        TempRepo repo;
        QByteArray stream;
        qint64 clock = 1700000000;
        auto commit = [&](const QByteArray& ref, int mark, const QByteArray& message,
                          const QList<int>& parents) {
            clock += 60;
            const QByteArray when = QByteArray::number(clock) + " +0000\n";
            stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\n";
            stream += "author A <a@x> " + when + "committer A <a@x> " + when;
            stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
            for (qsizetype i = 0; i < parents.size(); ++i)
                stream += (i ? "merge :" : "from :") + QByteArray::number(parents[i]) + "\n";
            stream += "\n";
        };
        commit("refs/heads/main", 1, "root", {});
        auto mark = [](int lane, int step) { return 2 + step * lanes + lane; };
        for (int step = 0; step < perLane; ++step)
            for (int lane = 0; lane < lanes; ++lane)
                commit("refs/heads/lane-" + QByteArray::number(lane), mark(lane, step), "c",
                       {step ? mark(lane, step - 1) : 1});
        QList<int> tips;
        for (int lane = 0; lane < lanes; ++lane)
            tips << mark(lane, perLane - 1);
        commit("refs/heads/main", 1000, "octopus", tips);
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, QString::fromUtf8(stream));

        const QList<Commit> commits = repo.repository().log(LogScope::head(), std::nullopt, 1000, 0);
        QCOMPARE(commits.size(), 2 + lanes * perLane);
        QCOMPARE(commits.first().parents.size(), lanes);
        QList<GraphRow> expected{row(0, {}, false, {}, columns(0, lanes), lanes)};
        // Newest first: each step's commits from the last lane to the first.
        for (int step = perLane - 1; step >= 0; --step)
            for (int lane = lanes - 1; lane >= 0; --lane)
                expected << row(lane, columns(0, lanes, lane), true, {}, {lane}, lanes);
        expected << row(0, {}, true, columns(1, lanes), {}, lanes);
        compareRows(GraphRow::rows(commits), expected);
    }

    // Hundreds of lines side by side, holes, shared parents, merges and roots: every row is the one
    // the plain walk gives, and a row's columns never change once a later row is laid out.
    void tangledHistoriesMatchThePlainWalk_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("tips");
        QTest::newRow("narrow") << 3000 << 10;
        QTest::newRow("wider than one leaf") << 3000 << 700;
    }

    void tangledHistoriesMatchThePlainWalk() {
        QFETCH(int, count);
        QFETCH(int, tips);
        const QList<Commit> commits = tangledHistory(count, tips, 28);
        const QList<GraphRow> rows = GraphRow::rows(commits);
        const QList<GraphRow> expected = plainRows(commits);
        compareRows(rows, expected);
        QVERIFY(
            std::any_of(rows.cbegin(), rows.cend(), [&](const GraphRow& row) { return row.width >= tips; }));
        for (qsizetype index = 0; index < rows.size(); ++index)
            QVERIFY2(qHash(rows[index]) == qHash(expected[index]), QByteArray::number(index));
    }
};

CORVASK_TEST_MAIN(GraphRowTest)
#include "test_graph_row.moc"
