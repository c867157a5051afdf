/*
 * Tests the sheets that delete a local branch, clean up merged branches and delete a branch on a
 * remote. A SheetBench holds the repository, the model and the open dialog; the branches are laid
 * out first, then the bench is started and a sheet opened. settleAll() lets a sheet finish reading
 * what would be lost, a press on its button runs git, and closedAfter() waits for the dialog to
 * go. What happened is then read from the branches themselves and from OperationStatus, since a
 * sheet closes on failure too.
 */
#include "app/model/operation_status.h"
#include "app/views/sheets/clean_up_branches_sheet.h"
#include "app/views/sheets/delete_branch_sheet.h"
#include "app/views/sheets/delete_remote_branch_sheet.h"
#include "app/views/sheets/fact.h"
#include "sheet_fixture.h"
#include "support/widgets_test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A missing name ends the whole test program: qFatal does not return, so no value is needed after
// it. Names of remote branches include the remote, as in origin/-x.
const BranchRef& refNamed(const HistoryModel& history, const QString& name) {
    for (const BranchRef& ref : history.refs())
        if (ref.name == name) return ref;
    qFatal("no ref %s", qPrintable(name));
}

// Keeps the order of the refs, which the clean-up case relies on to know which branch comes first.
QStringList names(const QList<BranchRef>& refs) {
    QStringList list;
    for (const BranchRef& ref : refs)
        list << ref.name;
    return list;
}

} // namespace

class DeleteSheetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The number counts commits that are on the branch alone. Up to three subjects are listed,
    // newest first, so four commits read c4; c3; c2; and 1 more. With none to lose the button
    // keeps its plain text.
    void deleteSaysWhatIsLostAndForcesOnlyThen_data() {
        QTest::addColumn<int>("own");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<QString>("button");
        QTest::newRow("nothing") << 0 << "Every commit on it is on another branch too, so nothing is lost."
                                 << "Delete";
        QTest::newRow("one") << 1
                             << "1 commit on it is on no other branch: c1. Deleting it can lose that commit."
                             << "Delete Anyway";
        QTest::newRow("three")
            << 3 << "3 commits on it are on no other branch: c3; c2; c1. Deleting it can lose them."
            << "Delete Anyway";
        QTest::newRow("four")
            << 4
            << "4 commits on it are on no other branch: c4; c3; c2; and 1 more. Deleting it can "
               "lose them."
            << "Delete Anyway";
    }
    void deleteSaysWhatIsLostAndForcesOnlyThen() {
        QFETCH(int, own);
        QFETCH(QString, fact);
        QFETCH(QString, button);
        SheetBench bench;
        bench.repo.git({"checkout", "--quiet", "-b", "gone"});
        for (int i = 1; i <= own; ++i)
            bench.repo.commitFile(QStringLiteral("f%1").arg(i), "x\n", QStringLiteral("c%1").arg(i));
        // git refuses to delete the branch that is checked out, so HEAD has to leave it first.
        bench.repo.checkout(QStringLiteral("main"));
        bench.start();
        auto* sheet = bench.open<DeleteBranchSheet>(BranchSheet::delete_("gone"));
        QCOMPARE(sheet->title(), QStringLiteral("Delete gone?"));
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete"));
        // Until the commits have been read the sheet cannot say what would be lost, so it offers
        // no deletion and shows no fact.
        QVERIFY(!sheet->deleteButton()->isEnabled());
        // Asks about visibility relative to the sheet, so the answer does not depend on whether
        // the window itself is on screen.
        QVERIFY(!sheet->fact()->isVisibleTo(sheet));
        // Pressed while the sheet is still reading. Had it deleted anything, the dialog and branch
        // checks further down would fail.
        bench.pressReturn();

        bench.settleAll();
        QCOMPARE(sheet->fact()->text(), fact);
        QCOMPARE(sheet->fact()->warning(), own > 0);
        QCOMPARE(sheet->deleteButton()->text(), button);
        QVERIFY(sheet->deleteButton()->isEnabled());
        // Return never deletes here.
        bench.pressReturn();
        QVERIFY(bench.dialog());
        QVERIFY(bench.localBranches().contains("gone"));
        if (own == 4) bench.grab(QStringLiteral("delete-branch-sheet"));
        if (own == 0) bench.grab(QStringLiteral("delete-branch-sheet-safe"));

        sheet->deleteButton()->click();
        // Off from the moment of the press, so a second click cannot send the deletion twice.
        QVERIFY(!sheet->deleteButton()->isEnabled());
        QVERIFY(bench.closedAfter());
        QVERIFY(!bench.localBranches().contains("gone"));
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
    }

    // Both kinds of sheet are tried: one that said nothing is lost and one that listed a commit
    // and offers to force. Neither may take along commits that arrived later.
    void deleteKeepsCommitsTheSheetNeverShowed_data() {
        QTest::addColumn<int>("own");
        QTest::newRow("shown merged") << 0;
        QTest::newRow("shown with its own commit") << 1;
    }
    void deleteKeepsCommitsTheSheetNeverShowed() {
        QFETCH(int, own);
        SheetBench bench;
        bench.repo.git({"checkout", "--quiet", "-b", "feature"});
        for (int i = 1; i <= own; ++i)
            bench.repo.commitFile(QStringLiteral("f%1").arg(i), "x\n", QStringLiteral("c%1").arg(i));
        bench.repo.checkout(QStringLiteral("main"));
        bench.start();
        auto* sheet = bench.open<DeleteBranchSheet>(BranchSheet::delete_("feature"));
        bench.settleAll();
        QCOMPARE(sheet->lost()->subjects.size(), own);

        // While the sheet is up, another worktree commits five times on the branch and leaves it.
        QTemporaryDir elsewhere;
        const QString other = elsewhere.path() + "/wt";
        // A second worktree can commit on the branch without touching the checkout that the bench
        // uses.
        bench.git({"worktree", "add", "--quiet", other, "feature"});
        for (int i = 1; i <= 5; ++i)
            Git(other).run({"commit", "--quiet", "--allow-empty", "-m", QStringLiteral("unseen %1").arg(i)});
        // git does not delete a branch that some worktree has checked out. Without this step the
        // deletion would be refused for that reason, and the check for new commits would go
        // untested.
        Git(other).run({"switch", "--quiet", "--detach"});
        // The tip with the unseen commits, which has to be the same after the press.
        const QString moved = bench.git({"rev-parse", "refs/heads/feature"});

        sheet->deleteButton()->click();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"rev-parse", "refs/heads/feature"}), moved);
        // Reads the tip by way of the branch's reflog, which git removes together with a deleted
        // branch.
        QCOMPARE(bench.git({"log", "-1", "--format=%s", "refs/heads/feature@{0}"}),
                 QStringLiteral("unseen 5"));
        QCOMPARE(OperationStatus::of(*bench.model).notice(), std::nullopt);
        // The count covers all commits now at risk and not just the new ones: with one shown
        // before and five added, the message says 6.
        QCOMPARE(
            OperationStatus::of(*bench.model).errorMessage(),
            QStringLiteral("Delete branch failed: feature changed after it was shown, and %1 commits on it "
                           "are now on no other branch. Look at it again.")
                .arg(own + 5));

        // Asked again, the sheet counts the new commits and deletes what it shows.
        auto* again = bench.open<DeleteBranchSheet>(BranchSheet::delete_("feature"));
        bench.settleAll();
        QCOMPARE(again->lost()->subjects.size(), own + 5);
        again->deleteButton()->click();
        QVERIFY(bench.closedAfter());
        QVERIFY(!bench.localBranches().contains("feature"));
        QCOMPARE(OperationStatus::of(*bench.model).notice(), QStringLiteral("Deleted feature."));
    }

    void anUnreadableBranchIsNeverSaidToLoseNothing() {
        SheetBench bench;
        bench.start();
        // No such branch exists, and its name starts with a dash like an option, so reading its
        // commits fails.
        auto* sheet = bench.open<DeleteBranchSheet>(BranchSheet::delete_("-ghost"));
        bench.settleAll();
        QVERIFY(sheet->lost()->failed);
        QCOMPARE(sheet->fact()->text(),
                 QStringLiteral("Could not read which commits only this branch has. git "
                                "refuses to delete it if it is not merged."));
        QVERIFY(sheet->fact()->warning());
        // The text does not become "Delete Anyway": when the loss is unknown the deletion is not
        // forced, and git's own check for unmerged commits stays in charge.
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete"));
        sheet->deleteButton()->click();
        QVERIFY(bench.closedAfter()); // closes whatever git said
        QVERIFY(OperationStatus::of(*bench.model).errorMessage());
    }

    void cleanUpOffersMergedBranchesAndStopsAtGitsFirstRefusal() {
        SheetBench bench;
        // Holding the returned pointer keeps the temporary remote in place for the whole case.
        auto origin = bench.repo.addBareRemote();
        bench.repo.git({"push", "--quiet", "origin", "main"});
        // All four start at main's tip and so are contained in origin/main.
        for (const char* name : {"one", "two", "three", "busy"})
            bench.repo.branch(QString::fromUtf8(name));
        // Pushed with -u, deleted on the remote and pruned, "three" is left with an upstream
        // setting that points to nothing.
        bench.repo.git({"push", "--quiet", "-u", "origin", "three"});
        bench.repo.git({"push", "--quiet", "origin", "--delete", "three"});
        bench.repo.git({"fetch", "--quiet", "--prune", "origin"});
        bench.repo.git({"checkout", "--quiet", "-b", "unmerged"});
        // This commit is not in origin/main, which keeps "unmerged" off the list.
        bench.repo.commitFile(QStringLiteral("u.txt"), "u\n", QStringLiteral("own"));
        bench.repo.checkout(QStringLiteral("main"));
        QTemporaryDir elsewhere;
        // A branch checked out in another worktree cannot be deleted, so "busy" must not be
        // offered even though it is merged.
        bench.repo.git({"worktree", "add", "--quiet", elsewhere.path() + "/wt", "busy"});
        bench.start(QStringLiteral("origin/main"));
        // Both count as merged and yet are missing from the candidates below, so being merged is
        // not enough. "main" is the branch checked out here, and "busy" is checked out in the
        // other worktree.
        QVERIFY(bench.history().merged().contains("busy"));
        QVERIFY(bench.history().merged().contains("main"));

        auto* sheet = bench.open<CleanUpBranchesSheet>(BranchSheet::cleanUp());
        QCOMPARE(sheet->title(), QStringLiteral("Delete branches already in origin/main?"));
        const QStringList offered = names(sheet->candidates());
        // Compared as sets because the order does not matter here. The list itself is kept, since
        // the later steps go by its first, middle and last entry.
        QCOMPARE(QSet<QString>(offered.cbegin(), offered.cend()), (QSet<QString>{"one", "two", "three"}));
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete 3 Branches"));
        QVERIFY(!sheet->deleteButton()->isDefault());
        // The gone upstream shows on its row only.
        QStringList rowTexts;
        // A box and the labels of its row share a parent widget, so the search stays within one
        // branch.
        for (const QLabel* label : sheet->box("three")->parentWidget()->findChildren<QLabel*>())
            rowTexts << label->text();
        QVERIFY(rowTexts.contains("upstream gone"));
        for (const QLabel* label : sheet->box("one")->parentWidget()->findChildren<QLabel*>())
            QVERIFY(label->text() != "upstream gone");
        bench.grab(QStringLiteral("clean-up-branches-sheet"));

        for (const QString& name : offered)
            sheet->box(name)->setChecked(false);
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete 0 Branches"));
        QVERIFY(!sheet->deleteButton()->isEnabled());
        // One ticked box is worded in the singular; none, as just before, reads "0 Branches" and
        // turns the button off.
        sheet->box(offered[1])->setChecked(true);
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete 1 Branch"));
        // Ticked out of order; deleted in the list's order.
        sheet->box(offered[2])->setChecked(true);
        sheet->box(offered[0])->setChecked(true);
        bench.pressReturn();
        QVERIFY(bench.dialog());

        // The middle one moves on after the sheet was shown: git refuses it, and the list stays as it was.
        const QString tree = bench.git({"rev-parse", "HEAD^{tree}"});
        // Makes a commit on top of HEAD with the same files and without touching the checkout.
        // Once the middle branch points to it, that branch has a commit main lacks, and an
        // unforced deletion is refused.
        const QString ahead = bench.git({"commit-tree", "-p", "HEAD", "-m", "ahead", tree});
        bench.git({"update-ref", "refs/heads/" + offered[1], ahead});
        bench.reloadHistory(QStringLiteral("origin/main"));
        // The reload changes what counts as merged, but an open sheet keeps the list it was
        // showing, so nothing shifts under the user's hand.
        QCOMPARE(names(sheet->candidates()), offered);

        sheet->deleteButton()->click();
        QVERIFY(bench.closedAfter());
        const QStringList left = bench.localBranches();
        // The three outcomes show both the order and the stop: the first is deleted, the second
        // refused, and the third is still there although git would have let it go.
        QVERIFY(!left.contains(offered[0]));
        QVERIFY(left.contains(offered[1]));
        QVERIFY(left.contains(offered[2]));
        QVERIFY(OperationStatus::of(*bench.model).errorMessage());
    }

    void deleteRemoteBranchRemovesADashNameOnReturn() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        // git does not let a branch be created locally under a name that starts with a dash, so it
        // is made on the remote by pushing to its full ref.
        bench.repo.git({"push", "--quiet", "origin", "main:refs/heads/-x"});
        bench.repo.git({"fetch", "--quiet", "origin"});
        bench.start();
        auto* sheet = bench.open<DeleteRemoteBranchSheet>(
            BranchSheet::deleteRemoteBranch(refNamed(bench.history(), "origin/-x")));
        QCOMPARE(sheet->title(), QStringLiteral("Delete -x from origin?"));
        QCOMPARE(sheet->deleteButton()->text(), QStringLiteral("Delete from origin"));
        QStringList facts;
        for (const Fact* fact : sheet->findChildren<Fact*>())
            facts << fact->text();
        QCOMPARE(
            facts,
            (QStringList{"The branch goes from origin for everyone. A local branch named -x stays here.",
                         "Someone with a copy can push it back, and an open pull request from it closes."}));
        bench.grab(QStringLiteral("delete-remote-branch-sheet"));
        // Return confirms here, unlike in the two sheets for local branches.
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        // Asks the remote repository itself, since the local record of origin/-x could be gone
        // while the branch is still there.
        QVERIFY(!origin->git({"branch", "--list", "--format=%(refname)"}).contains("-x"));
    }

    // The first piece that is not empty counts: /up/x gives up. A name with no such piece falls
    // back to general words, so the sentences in the sheet still read well.
    void theRemoteNameComesFromTheFirstPiece_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("remote");
        QTest::newRow("plain") << "origin/a/b"
                               << "origin";
        QTest::newRow("leading slash") << "/up/x"
                                       << "up";
        QTest::newRow("nothing") << "/"
                                 << "the remote";
    }
    void theRemoteNameComesFromTheFirstPiece() {
        QFETCH(QString, name);
        QFETCH(QString, remote);
        // Built by hand with nothing but a kind and a name, as a lone slash could not be the name
        // of a real branch.
        BranchRef ref;
        ref.kind = BranchRef::Kind::remote;
        ref.name = name;
        QCOMPARE(DeleteRemoteBranchSheet::remoteName(ref), remote);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DeleteSheetsTest)
#include "test_delete_sheets.moc"
