/*
 * Checks how one commit is drawn as a row of the history: which refs, agent label, marks and
 * search match it has, and where each piece sits. Name shortening, symbols and help texts are
 * checked through static functions, with no repository. The layout tests load a git repository
 * into a HistoryModel and build a CommitRow from the model and an index, so a hash is first turned
 * into its place in the list. A row asks the model when it is queried, so one built earlier also
 * reports a comparison begun later.
 */
#include "app/views/common/agent_label.h"
#include "app/views/common/ref_chip.h"
#include "app/views/history/commit_row.h"
#include "log_fixture.h"
#include "support/widgets_test_main.h"

#include <QTest>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Gives -1 when the history does not list the hash; a CommitRow at -1 is not valid, as the last
// test checks.
qsizetype indexOf(const HistoryModel& history, const QString& hash) {
    return hashes(history.commits()).indexOf(hash);
}

} // namespace

class CommitRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void chipNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("main") << QStringLiteral("main");
        QTest::newRow("22 characters")
            << QStringLiteral("abcdefghijklmnopqrstuv") << QStringLiteral("abcdefghijklmnopqrstuv");
        // The first 10 characters, "…", the last 11: 22 in all.
        QTest::newRow("30 characters") << QStringLiteral("feature/abcdefghijklmnopqrstuv")
                                       << QStringLiteral("feature/ab\u2026lmnopqrstuv");
        // A flag and an accented letter made of two code points count as one character each.
        QTest::newRow("grapheme clusters")
            << QStringLiteral("\U0001F1E9\U0001F1EAe\u0301") + QString(26, QLatin1Char('x')) +
                   QStringLiteral("\U0001F1EB\U0001F1F7")
            << QStringLiteral("\U0001F1E9\U0001F1EAe\u0301xxxxxxxx\u2026") + QString(10, QLatin1Char('x')) +
                   QStringLiteral("\U0001F1EB\U0001F1F7");
    }

    void chipNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The limit counts grapheme clusters, not UTF-16 units. The last data row has 29 clusters:
        // a flag, an accented letter, 26 x's and a flag. The first 10 are the flag, the letter and
        // eight x's; the last 11 are ten x's and a flag; with the ellipsis that makes 22. A cut by
        // code units could split a flag in half.
        QCOMPARE(RefChip::displayName(name, 22), shown);
    }

    void chipSymbolsAndHelp() {
        using Kind = CommitRef::Kind;
        QCOMPARE(RefChip::symbolName(Kind::head), QStringLiteral("arrow.triangle.branch"));
        QCOMPARE(RefChip::symbolName(Kind::branch), QStringLiteral("arrow.triangle.branch"));
        QCOMPARE(RefChip::symbolName(Kind::tag), QStringLiteral("tag"));
        // These two kinds have no symbol, which shows as an empty name, so whoever draws a chip
        // has to cope with one.
        QVERIFY(RefChip::symbolName(Kind::remote).isEmpty());
        QVERIFY(RefChip::symbolName(Kind::detachedHead).isEmpty());
        QCOMPARE(RefChip::toolTip(Kind::head), QStringLiteral("Checked out in this worktree"));
        QCOMPARE(RefChip::toolTip(Kind::detachedHead),
                 QStringLiteral("This worktree is here, detached from any branch"));
        QCOMPARE(AgentLabel::toolTip(CommitAgent::claude), QStringLiteral("Written with Claude Code"));
        QCOMPARE(AgentLabel::name(CommitAgent::codex), QStringLiteral("Codex"));
    }

    void searchMarksOnlyTheFirstMatchIgnoringCase() {
        QCOMPARE(CommitRow::firstMatch(QStringLiteral("Fix the parser's fix-up"), QStringLiteral("FIX")),
                 (std::optional<std::pair<qsizetype, qsizetype>>{{0, 3}}));
        // The pair is a start and a length, not a start and an end: the match here begins at 2 and
        // ends before 5, and the result is {2, 3}.
        QCOMPARE(CommitRow::firstMatch(QStringLiteral("a fix and a FIX"), QStringLiteral("fix")),
                 (std::optional<std::pair<qsizetype, qsizetype>>{{2, 3}}));
        QVERIFY(!CommitRow::firstMatch(QStringLiteral("nothing here"), QStringLiteral("fix")));
        // An empty query gives no match at all, rather than one of length zero at the start.
        QVERIFY(!CommitRow::firstMatch(QStringLiteral("fix"), QString()));
    }

    // One lane: the graph is 22 wide and the text starts at 24; a search has no graph: 12 and 14. A row
    // whose lines end before the widest row's starts its text after its own.
    void graphWidthFollowsTheWidestRowAndTextItsOwn() {
        LogRepo log;
        HistoryModel history;
        history.setSearchDelay(std::chrono::milliseconds(0));
        run(loadModel(history, log.repo));
        const CommitRow::Style style(false);
        const CommitRow first(history, 0, false);
        QCOMPARE(history.graphLanes(), 2);
        // The widths below fit 10 plus 12 for each lane of the widest row: one lane gives 22, two
        // give 34 and four give 58. Text starts 2 after the row's own lines by the same sum.
        QCOMPARE(first.graphWidth(400, style), 34.0);
        // The tip of "feature" has one line; the merge of "topic" has two.
        QCOMPARE(first.layout(400, style, QStringLiteral("1 hr. ago")).textLeft, 24.0);
        // Two lines at this row: 10 + 2 * 12 + 2 = 36, though the graph is no wider than for the
        // first row.
        QCOMPARE(CommitRow(history, indexOf(history, log.merge), false).layout(400, style, {}).textLeft,
                 36.0);

        history.search(QStringLiteral("FIX"));
        settle();
        // A search empties rows() while commits() still lists what was found, so the index of a
        // found commit comes from commits().
        QVERIFY(history.rows().isEmpty());
        const CommitRow found(history, indexOf(history, log.fix), false);
        QCOMPARE(found.graphWidth(400, style), 12.0);
        QCOMPARE(found.layout(400, style, {}).textLeft, 14.0);
        QCOMPARE(CommitRow::matchQuery(history), QStringLiteral("FIX"));
        history.setSearchTarget(HistoryModel::SearchTarget::code);
        // With code as the target there is no query to mark in a row, and firstMatch finds nothing
        // for an empty query.
        QVERIFY(CommitRow::matchQuery(history).isEmpty());

        TempRepo single;
        single.commitFile(QStringLiteral("a"), "a", QStringLiteral("one"));
        single.commitFile(QStringLiteral("a"), "b", QStringLiteral("two"));
        run(loadModel(history, single));
        // The same model held a search until this load; 22 rather than 12 shows that the graph is
        // back.
        QCOMPARE(CommitRow(history, 0, false).graphWidth(400, style), 22.0);
        QCOMPARE(CommitRow(history, 0, false).layout(400, style, {}).textLeft, 24.0);

        // Four branch tips off one root, all listed: four lanes.
        TempRepo wide;
        wide.commitFile(QStringLiteral("a"), "a", QStringLiteral("root"));
        // Each branch is cut from main while main is still at the root. Were main's own commit
        // made first, the branches would fork from that commit, and the root would have a single
        // child instead of four.
        for (const QString& name : {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")}) {
            wide.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"), name,
                      QStringLiteral("main")});
            wide.commitFile(name, "x", name);
        }
        wide.checkout(QStringLiteral("main"));
        wide.commitFile(QStringLiteral("m"), "m", QStringLiteral("on main"));
        run(loadModel(history, wide));
        // main reaches only its own commit and the root, so the other three tips are listed only
        // with the scope set to all.
        run(history.setScope(HistoryModel::Scope::all()));
        QCOMPARE(history.graphLanes(), 4);
        QCOMPARE(CommitRow(history, 0, false).graphWidth(400, style), 58.0);
        QCOMPARE(CommitRow(history, 0, false).layout(400, style, {}).textLeft, 24.0);
        const qsizetype root = history.commits().size() - 1;
        // The root is the last row, as the other commits descend from it. All four lines come down
        // to it, so its text starts at 10 + 4 * 12 + 2 = 60, while the top row has one line and
        // starts at 24.
        QCOMPARE(CommitRow(history, root, false).layout(400, style, {}).textLeft, 60.0);
    }

    // The tip of main (checked out, on origin/main and tagged) shows the filled HEAD chip and "+2"; the
    // agent's commit names Claude Code; comparison ends are marked, with their role.
    void rowShowsChipsAgentAndMarks() {
        LogRepo log;
        // Without this the first row is the tip of "feature", as in the test above, and the
        // agent's commit would not be at 0.
        log.repo.checkout(QStringLiteral("main"));
        HistoryModel history;
        run(loadModel(history, log.repo));
        const qsizetype tip = indexOf(history, log.agent);
        QCOMPARE(tip, 0);
        const Commit& commit = history.commits().at(tip);
        // One ref gets the chip, the checked out branch because it comes first, and the other two
        // are counted in "+2".
        QCOMPARE(commit.refs.size(), 3);
        QCOMPARE(commit.refs.first().kind, CommitRef::Kind::head);
        QCOMPARE(commit.refs.first().name, QStringLiteral("main"));
        const CommitRow::Style style(false);
        const CommitRow row(history, tip, false);
        const CommitRow::Layout parts = row.layout(420, style, QStringLiteral("1 hr. ago"));
        QVERIFY(!parts.chip.isEmpty());
        QVERIFY(!parts.more.isEmpty());
        QVERIFY(!parts.agent.isEmpty());
        QVERIFY(parts.subject.right() <= parts.chip.left());
        QVERIFY(parts.chip.right() <= parts.more.left());
        QCOMPARE(parts.more.right(), 420 - CommitRow::trailingPadding);
        QCOMPARE(parts.age.right(), 420 - CommitRow::trailingPadding);
        // The point comes from a layout of width 420 with this style and age, so toolTipAt has to
        // be given the same three; with others the pieces may lie elsewhere.
        QCOMPARE(row.toolTipAt(parts.chip.center(), 420, style, QStringLiteral("1 hr. ago")),
                 QStringLiteral("Checked out in this worktree"));
        QCOMPARE(row.toolTipAt(parts.agent.center(), 420, style, QStringLiteral("1 hr. ago")),
                 QStringLiteral("Written with Claude Code"));
        QCOMPARE(row.toolTipAt(parts.subject.center(), 420, style, QStringLiteral("1 hr. ago")),
                 commit.subject);
        // The subject shrinks before the chip does, down to 96 points, in a row too narrow for both
        // whatever the fonts make of the chip.
        bool least = false;
        // At the last width, 100, a subject of 96 leaves only 4 points for everything else, so the
        // loop surely goes below what subject and chip need together. The chip has to keep its
        // full width even there.
        for (qreal width = 420; width >= 100; width -= 4) {
            const CommitRow::Layout narrow = row.layout(width, style, {});
            QVERIFY(narrow.subject.width() >= 96);
            QCOMPARE(narrow.chip.width(), parts.chip.width());
            least = least || narrow.subject.width() == 96;
        }
        // The check for at least 96 would also pass if the subject never shrank that far; this
        // proves the lower limit was reached.
        QVERIFY(least);

        QVERIFY(row.isMarked());
        const qsizetype older = indexOf(history, log.root);
        QVERIFY(!CommitRow(history, older, false).isMarked());
        // Only one end is passed in. The tip, which was marked already, becomes the other end, and
        // the older commit is the one compared from.
        history.compare(history.commits().at(older));
        settle();
        QVERIFY(row.isMarked());
        QVERIFY(CommitRow(history, older, false).isMarked());
        QCOMPARE(CommitRow(history, older, false).role(), HistoryModel::ComparisonRole::from);
        // This row was built before the comparison began and still reports its role, so the role
        // is not fixed when a row is made.
        QCOMPARE(row.role(), HistoryModel::ComparisonRole::to);
        QVERIFY(!row.layout(420, style, {}).role.isEmpty());
        const qsizetype between = indexOf(history, log.fix);
        QCOMPARE(CommitRow(history, between, false).role(), HistoryModel::ComparisonRole::between);
        // A commit between the ends has a role but no mark; marks are for the two ends.
        QVERIFY(!CommitRow(history, between, false).isMarked());

        // A row past the log draws nothing.
        QVERIFY(!CommitRow(history, history.commits().size(), false).isValid());
        QVERIFY(!CommitRow(history, -1, false).isValid());
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitRowTest)
#include "test_commit_row.moc"
