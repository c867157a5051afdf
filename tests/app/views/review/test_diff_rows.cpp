#include "app/model/changes_state.h"
#include "app/views/review/diff_rows.h"
#include "support/numbered_lines.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList described(const DiffRows& rows) {
    QStringList out;
    for (const DiffRows::Row& row : rows.rows())
        out.append(QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(int(row.kind))
                       .arg(row.file)
                       .arg(row.section)
                       .arg(row.hunk)
                       .arg(row.line));
    return out;
}

int countOf(const DiffRows& rows, DiffRows::RowKind kind) {
    return int(std::count_if(rows.rows().cbegin(), rows.rows().cend(),
                             [kind](const DiffRows::Row& row) { return row.kind == kind; }));
}

} // namespace

class DiffRowsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void buildsTheSameRowsInStepsAsAtOnce_data() {
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("wrapLines");
        QTest::addColumn<DiffRows::RowKind>("lineKind");
        QTest::newRow("unified") << false << false << DiffRows::RowKind::line;
        QTest::newRow("wrapped") << false << true << DiffRows::RowKind::line;
        QTest::newRow("side by side") << true << true << DiffRows::RowKind::splitLine;
    }

    // A step may end anywhere: inside a part, a hunk or a side-by-side hunk's rows. The build goes on
    // from there as if it had never stopped.
    void buildsTheSameRowsInStepsAsAtOnce() {
        QFETCH(bool, split);
        QFETCH(bool, wrapLines);
        QFETCH(DiffRows::RowKind, lineKind);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), numberedLines(40));
        repo.commitFile(QStringLiteral("b.txt"), numberedLines(12));
        repo.write(QStringLiteral("a.txt"), numberedLines(40, {{2, "TWO"}}));
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        // Staged and not: lines 10 to 12 become two, and 30 changes, in a second hunk.
        repo.write(QStringLiteral("a.txt"),
                   numberedLines(40, {{2, "TWO"}, {10, "TEN"}, {11, "ELEVEN"}, {12, ""}, {30, "THIRTY"}})
                       .replace("\n\n", "\n"));
        repo.write(QStringLiteral("b.txt"), numberedLines(12, {{5, "FIVE"}, {6, "SIX"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        QCOMPARE(ChangesState::of(*model).changes().size(), 2);
        const DiffRows::Layout layout{split, wrapLines, 1500, {}};

        DiffRows whole;
        whole.start(*model, layout);
        DiffRows::StepBudget unlimited;
        QVERIFY(whole.build(unlimited));
        QCOMPARE(countOf(whole, DiffRows::RowKind::fileHeader), 2);
        QCOMPARE(countOf(whole, DiffRows::RowKind::partLabel), 2);
        QCOMPARE(countOf(whole, DiffRows::RowKind::hunkHeader), 4);
        QVERIFY(countOf(whole, lineKind) > 20);
        QCOMPARE(whole.rows().back().kind, DiffRows::RowKind::bottomPadding);

        DiffRows stepped;
        stepped.start(*model, layout);
        int steps = 0;
        for (bool done = false; !done; ++steps) {
            QVERIFY(stepped.isBuilding());
            QVERIFY(steps < 10'000);
            DiffRows::StepBudget budget;
            budget.limited = true;
            budget.lineLimit = 2;
            budget.clock.start();
            done = stepped.build(budget);
            // The rows so far are a beginning of the whole.
            QCOMPARE(described(stepped), described(whole).mid(0, qsizetype(stepped.size())));
        }
        QVERIFY(steps > 20);
        QVERIFY(!stepped.isBuilding());
        QCOMPARE(described(stepped), described(whole));
        QCOMPARE(stepped.headerRows(), whole.headerRows());
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DiffRowsTest)
#include "test_diff_rows.moc"
