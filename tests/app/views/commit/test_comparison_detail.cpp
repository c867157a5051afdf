/*
 * Checks the pane that compares two commits: its summary header, its status messages and the bar
 * of buttons, which depends on how the two commits are related, on the history scope and on the
 * current branch. Each test builds a repository, puts a ComparisonDetail on its model, starts a
 * comparison through the HistoryModel and lets it settle before reading the pane. Clicks are then
 * followed back into the model, through the comparison's ends, the opened sheet or the selected
 * commit. The last test saves pictures of the pane in both appearances.
 */
#include "app/model/branch_state.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/comparison_detail.h"
#include "detail_fixture.h"
#include "support/branch_state_writer.h"
#include "support/widgets_test_main.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Asks the pane for each known title, so the result is in the order of this list and not in the
// order of the layout. A button with a new title goes unnoticed until it is added here.
QStringList buttonTitles(const ComparisonDetail& pane) {
    QStringList titles;
    for (const QString& title :
         {QStringLiteral("Revert These\u2026"), QStringLiteral("Cherry-pick These\u2026"),
          QStringLiteral("Save as Patches\u2026"), QStringLiteral("Interactive Rebase\u2026"),
          QStringLiteral("Swap"), QStringLiteral("Done")})
        if (pane.button(title)) titles.append(title);
    return titles;
}

// A missing root, a missing label and an empty label all give an empty string, so comparing with
// QString() is how the tests say that a line is not shown.
QString labelText(const QWidget* root, const QString& name) {
    const auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

// `count` empty commits on main after a first one; returns the hashes, oldest first.
QStringList linearHistory(TempRepo& repo, int count) {
    qint64 clock = 1700000000;
    fastImport(repo, linearCommits("refs/heads/main", count, clock));
    // A fast import writes commits and refs but leaves the index and the working tree alone. The
    // reset brings both in line with main.
    repo.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("main")});
    // rev-list prints the newest commit first, so --reverse puts the oldest at the front, and
    // callers take first() and last() as the two ends.
    return repo.git({QStringLiteral("rev-list"), QStringLiteral("--reverse"), QStringLiteral("main")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Selects `selected` and compares it with `other`, waiting for the comparison.
void compare(HistoryModel& history, const QString& selected, const QString& other) {
    history.select(commitOf(history, selected));
    history.compare(commitOf(history, other));
    settle();
    // A QVERIFY that fails in a helper returns from the helper only. The test is marked as failed,
    // but it still runs on after the call.
    QVERIFY(history.comparison() || history.comparisonFailed());
}

} // namespace

class ComparisonDetailTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void listsAtMostTwentyCommits_data() {
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");
        // Both sides of the limit: 20 commits fill the list with no extra line, and 21 still give
        // 20 rows, with "and 1 more" for the rest.
        QTest::newRow("20") << 20 << 20 << QString();
        QTest::newRow("21") << 21 << 20 << QStringLiteral("and 1 more");
    }
    void listsAtMostTwentyCommits() {
        QFETCH(int, between);
        QFETCH(int, rows);
        QFETCH(QString, more);
        TempRepo repo;
        // The older end is not part of the range it starts, so one more commit is needed than is
        // to be listed: 22 hashes for a range of 21.
        const QStringList hashes = linearHistory(repo, between + 1);
        DetailModel detail(repo);
        ComparisonDetail pane(detail.model.get());
        compare(*detail.history, hashes.last(), hashes.first());
        QWidget* summary = pane.diffView()->header();
        QVERIFY(summary);
        QCOMPARE(labelText(summary, QStringLiteral("headline")),
                 QStringLiteral("%1 commits, 0 files").arg(between));
        QCOMPARE(summary->findChildren<QWidget*>(QStringLiteral("commitRow")).size(), rows);
        QCOMPARE(labelText(summary, QStringLiteral("more")), more);
        QCOMPARE(labelText(summary, QStringLiteral("note")), QString());
        // The commits are empty, so there is no diff to show and a message stands in its place.
        QCOMPARE(pane.diffView()->statusMessage(), QStringLiteral("The two commits hold the same files."));
    }

    void ancestorThenSwapReadsBackwardsOnTheSameRange() {
        TempRepo repo;
        const QString older = repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("Older"));
        const QString middle = repo.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("Middle"));
        const QString newer = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Newer"));
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        // The tooltips below end in the branch name, so it is written into the branch state
        // directly.
        BranchStateWriter::setBranch(BranchState::of(*detail.model), QStringLiteral("main"));
        ComparisonDetail pane(detail.model.get());
        QList<CommitSelection> saved;
        CommitActions actions;
        actions.savePatch = [&](const CommitSelection& selection) { saved.append(selection); };
        pane.setActions(actions);

        history.select(commitOf(history, newer));
        // Started, not awaited: the ends are set at once and the comparison follows.
        history.loadComparison(commitOf(history, older), commitOf(history, newer));
        // The other actions need the commits in the range, which are not known until the
        // comparison has loaded. Swap and Done need only the two ends, so they are there from the
        // start.
        QCOMPARE(buttonTitles(pane), (QStringList{QStringLiteral("Swap"), QStringLiteral("Done")}));
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::loading);
        settle();
        QCOMPARE(history.comparisonEnds()->from.hash, older);
        // The range holds Middle and Newer but not Older, and between them they touch a.txt and
        // b.txt.
        QCOMPARE(labelText(pane.diffView()->header(), QStringLiteral("headline")),
                 QStringLiteral("2 commits, 2 files"));
        QCOMPARE(labelText(pane.diffView()->header(), QStringLiteral("ends")),
                 QStringLiteral("From \u201cOlder\u201d to \u201cNewer\u201d"));
        // No Cherry-pick in this scope, but Interactive Rebase is offered. With the scope set to
        // all, the test further down expects the reverse.
        QCOMPARE(buttonTitles(pane),
                 (QStringList{QStringLiteral("Revert These\u2026"), QStringLiteral("Save as Patches\u2026"),
                              QStringLiteral("Interactive Rebase\u2026"), QStringLiteral("Swap"),
                              QStringLiteral("Done")}));
        QCOMPARE(
            pane.button(QStringLiteral("Revert These\u2026"))->toolTip(),
            QStringLiteral("Undo the commits after %1 up to %2 on main").arg(older.left(7), newer.left(7)));
        QCOMPARE(pane.button(QStringLiteral("Interactive Rebase\u2026"))->toolTip(),
                 QStringLiteral("Reorder, reword, squash, or drop the commits after %1 up to HEAD")
                     .arg(older.left(7)));
        // Kept for later: after the swap, saving patches must still hand over this same selection.
        const std::optional<CommitSelection> forward = ComparisonDetail::rangeSelection(
            history.comparison(), history.comparisonEnds()->from, history.comparisonEnds()->to);
        QCOMPARE(forward->asRange()->older.hash, older);
        QCOMPARE(forward->asRange()->newer.hash, newer);
        // The range lists its commits newest first and leaves the older end out. The commit rows
        // follow the same order.
        QCOMPARE(hashes(forward->asRange()->commits), (QStringList{newer, middle}));

        // A real click: the bar is rebuilt from inside the button's own click, which must outlive it.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // The QPointer becomes null once the button is destroyed, so the old button can be told
        // from its replacement with the same title.
        const QPointer<QPushButton> swap = pane.button(QStringLiteral("Swap"));
        QTest::mouseClick(swap, Qt::LeftButton);
        settle();
        // Objects passed to deleteLater may outlive ordinary event processing, so their deletion
        // is forced here. Without it the old button could still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!swap);
        QCOMPARE(buttonTitles(pane).count(QStringLiteral("Swap")), 1);
        QCOMPARE(history.comparisonEnds()->from.hash, newer);
        QCOMPARE(labelText(pane.diffView()->header(), QStringLiteral("note")),
                 QStringLiteral("Read backwards: this is what going from the newer commit back to the older "
                                "one would change."));
        QCOMPARE(
            pane.button(QStringLiteral("Revert These\u2026"))->toolTip(),
            QStringLiteral("Undo the commits after %1 up to %2 on main").arg(newer.left(7), older.left(7)));
        pane.button(QStringLiteral("Save as Patches\u2026"))->click();
        QCOMPARE(saved.size(), 1);
        // Swapping changes the direction in which the diff is read, not the commits acted on: the
        // patches cover Middle and Newer, as before the swap.
        QCOMPARE(saved.first(), *forward);
        pane.button(QStringLiteral("Interactive Rebase\u2026"))->click();
        QCOMPARE(history.sheet()->kind(), BranchSheet::Kind::interactiveRebase);
        // The sheet gets the older end, the commit after which the rebase starts, although it is
        // now the "to" end of the comparison.
        QCOMPARE(history.sheet()->commitValue()->hash, older);

        // A commit row opens that commit and leaves the comparison.
        QWidget* row = pane.diffView()->header()->findChildren<QWidget*>(QStringLiteral("commitRow")).at(1);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
        QVERIFY(!history.comparisonEnds());
        QCOMPARE(history.selectedCommit()->hash, middle);
    }

    void unrelatedCommitsCompareSnapshots() {
        TempRepo repo;
        const QString left = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Left"));
        // An orphan branch starts without a parent, so Left and Right share no history. It still
        // inherits the index and the files, so a.txt is taken out of both before the commit. Right
        // then holds only b.txt, which makes two files in the comparison: one removed and one
        // added.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--orphan"), QStringLiteral("other")});
        repo.git(
            {QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--cached"), QStringLiteral(".")});
        repo.remove(QStringLiteral("a.txt"));
        const QString right = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Right"));
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        // Left is on main while the orphan branch is checked out, so the history must cover all
        // branches to contain both commits.
        run(history.setScope(HistoryModel::Scope::all()));
        settle();
        ComparisonDetail pane(detail.model.get());
        compare(history, right, left);
        // The short hashes are read from the ends themselves, so the expected note does not depend
        // on which commit the model takes as "from".
        const QString from = history.comparisonEnds()->from.shortHash();
        const QString to = history.comparisonEnds()->to.shortHash();
        QCOMPARE(labelText(pane.diffView()->header(), QStringLiteral("headline")),
                 QStringLiteral("Two snapshots, 2 files"));
        QCOMPARE(labelText(pane.diffView()->header(), QStringLiteral("note")),
                 QStringLiteral(
                     "%1 and %2 are not on one line, such as the tips of two branches. This compares the two "
                     "snapshots; it is not what either branch did.")
                     .arg(from, to));
        // With no line of commits between the two there is nothing to list, revert or save as
        // patches, so just Swap and Done are left.
        QVERIFY(pane.diffView()->header()->findChildren<QWidget*>(QStringLiteral("commitRow")).isEmpty());
        QCOMPARE(buttonTitles(pane), (QStringList{QStringLiteral("Swap"), QStringLiteral("Done")}));
        QCOMPARE(pane.diffView()->files().size(), 2);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTest::mouseClick(pane.button(QStringLiteral("Done")), Qt::LeftButton);
        // Done clears the comparison in the model, and the pane follows by taking its buttons
        // away, Done among them.
        QVERIFY(!history.comparisonEnds());
        QVERIFY(!pane.button(QStringLiteral("Done")));
    }

    void otherScopesOfferCherryPickDisabledWhenDetached() {
        TempRepo repo;
        const QString older = repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("Older"));
        const QString newer = repo.commitFile(QStringLiteral("a.txt"), "two\n", QStringLiteral("Newer"));
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        run(history.setScope(HistoryModel::Scope::all()));
        settle();
        ComparisonDetail pane(detail.model.get());
        BranchStateWriter::setBranch(BranchState::of(*detail.model), QStringLiteral("main"));
        compare(history, newer, older);
        // Showing all branches brings in Cherry-pick, as the commits may come from a branch other
        // than the current one, and Interactive Rebase is gone.
        QCOMPARE(buttonTitles(pane),
                 (QStringList{QStringLiteral("Revert These\u2026"), QStringLiteral("Cherry-pick These\u2026"),
                              QStringLiteral("Save as Patches\u2026"), QStringLiteral("Swap"),
                              QStringLiteral("Done")}));
        QVERIFY(pane.button(QStringLiteral("Cherry-pick These\u2026"))->isEnabled());
        pane.button(QStringLiteral("Cherry-pick These\u2026"))->click();
        QCOMPARE(history.sheet()->kind(), BranchSheet::Kind::commit);
        QCOMPARE(history.sheet()->commitOperation()->operation, CommitOperation::cherryPick);

        // No branch name stands for a detached HEAD. The bar has to follow at once, as nothing
        // here waits for events.
        BranchStateWriter::setBranch(BranchState::of(*detail.model), std::nullopt);
        // Fetched again after the change, because a bar that is rebuilt replaces its buttons and
        // an earlier pointer could be left dangling.
        QPushButton* pick = pane.button(QStringLiteral("Cherry-pick These\u2026"));
        QVERIFY(!pick->isEnabled());
        QCOMPARE(pick->toolTip(), QStringLiteral("Copy these commits onto HEAD"));
        QVERIFY(pane.button(QStringLiteral("Revert These\u2026"))
                    ->toolTip()
                    .endsWith(QStringLiteral(" on HEAD")));
    }

    void aFailedReadSaysSo() {
        TempRepo repo;
        const QString hash = repo.commitFile(QStringLiteral("a.txt"), "a\n");
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        ComparisonDetail pane(detail.model.get());
        Commit missing;
        // A well-formed hash that names no commit in this repository, so the read itself fails.
        // The commit is built by hand because the history has none to offer.
        missing.hash = QString(40, QLatin1Char('1'));
        run(history.loadComparison(missing, commitOf(history, hash)));
        QVERIFY(history.comparisonFailed());
        QCOMPARE(pane.diffView()->statusMessage(), ComparisonDetail::failure());
        // A failed read leaves no summary, only the failure message. Swap and Done remain, so the
        // user can still leave the comparison.
        QVERIFY(!pane.diffView()->header());
        QCOMPARE(buttonTitles(pane), (QStringList{QStringLiteral("Swap"), QStringLiteral("Done")}));
    }

    void grabsAComparisonInLightAndDark() {
        TempRepo repo;
        const QString older = repo.commitFile(QStringLiteral("src/lib.rs"), "fn one() -> u32 {\n    1\n}\n",
                                              QStringLiteral("Start the library"));
        repo.commitFile(QStringLiteral("src/lib.rs"),
                        "fn one() -> u32 {\n    1\n}\n\nfn two() -> u32 {\n    2\n}\n",
                        QStringLiteral("Add two"));
        // Together with the commit before it this gives the picture one changed file and one added
        // file.
        const QString newer = repo.commitFile(QStringLiteral("docs/notes.md"), "# Notes\n\nTwo functions.\n",
                                              QStringLiteral("Write notes"));
        DetailModel detail(repo);
        ComparisonDetail pane(detail.model.get());
        pane.resize(760, 640);
        compare(*detail.history, newer, older);
        pane.show();
        // One pane is grabbed twice, so the second round also shows that it restyles while
        // visible. The short wait lets the new appearance be painted before the grab.
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&pane, dark);
            QTest::qWait(20);
            QVERIFY(saveGrab(pane,
                             dark ? QStringLiteral("comparison-dark") : QStringLiteral("comparison-light")));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(ComparisonDetailTest)
#include "test_comparison_detail.moc"
