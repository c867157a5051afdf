/*
 * Drives the sheets that branch from a stash, drop one and put changes aside, and checks both what
 * they say and what git holds afterwards. Tests on existing stashes make them through stashOf,
 * open the sheet by a BranchSheet request, act, and wait for it to close before asking git. Tests
 * that stash changes write the files before the bench starts and then wrap it in
 * StashChangesBench, which supplies a dialog and notes when the sheet asks to close. Git is read
 * only after that wait, since the operation runs on past the click.
 */
#include "app/model/operation_status.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/stash_branch_sheet.h"
#include "app/views/sheets/stash_changes_sheet.h"
#include "sheet_fixture.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A stash entry holding `files` changed files, listed by the history.
Stash stashOf(SheetBench& bench, int files, const QString& message) {
    // Names start at s0.txt on each call. A second call can reuse them because the earlier stash
    // push took its files out of the worktree again.
    for (int i = 0; i < files; ++i)
        bench.repo.write(QStringLiteral("s%1.txt").arg(i), "s\n");
    // The files are new, and stash push leaves untracked files behind unless told otherwise, so
    // they have to be staged first.
    bench.repo.git({"add", "--all"});
    bench.repo.git({"stash", "push", "--quiet", "-m", message});
    bench.reloadHistory();
    // Matches on the message alone and takes the first hit, so a test with two stashes has to give
    // them different messages, as "older" and "newer" do.
    for (const Stash& stash : bench.history().stashes())
        if (stash.message == message) return stash;
    // Ends the test program, which is why no return follows it.
    qFatal("no stash %s", qPrintable(message));
}

// Counts the lines git prints, one for each entry. With no stash the output is empty, and skipping
// empty parts makes that 0 where a plain split would give 1.
int stashCount(const SheetBench& bench) {
    return int(bench.git({"stash", "list"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// The sheet as the window shows it, in a dialog of its width.
struct StashChangesBench {
    SheetBench& bench;
    QDialog dialog;
    // Belongs to the dialog once the layout takes it in, so nothing here deletes it.
    StashChangesSheet* sheet;
    bool closed = false;
    // Whether the sheet went while the operation still ran (its refresh, say).
    bool closedWhileOperating = false;

    // Refreshes and settles before building the sheet, so that it opens on the files the test has
    // already written. The bench is held by reference and must outlive this object.
    explicit StashChangesBench(SheetBench& bench) : bench(bench) {
        run(bench.model.refresh());
        bench.settleAll();
        sheet = new StashChangesSheet(*bench.model, [this] {
            // Only the first close samples the operation, so a later call cannot overwrite the
            // answer. The constructor's parameter hides the member of the same name, hence
            // this->bench.
            if (!closed) closedWhileOperating = bool(OperationStatus::of(*this->bench.model).operation());
            closed = true;
        });
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(20, 20, 20, 20);
        // The 40 are the two side margins of 20, so the dialog as a whole comes out at
        // StashChangesSheet::width.
        sheet->setFixedWidth(StashChangesSheet::width - 40);
        layout->addWidget(sheet);
        dialog.show();
    }

    // Keeps the event loop turning until the sheet asks to close, or gives up after two minutes
    // and returns false. Settling comes after the wait, so git is read only once the remaining
    // work is done, while closedWhileOperating keeps what was true at the moment of closing.
    bool stashed() {
        QElapsedTimer waited;
        waited.start();
        while (!closed && waited.elapsed() < 120000)
            QTest::qWait(10);
        bench.settleAll();
        return closed;
    }

    void grab(const QString& name) {
        for (bool dark : {false, true}) {
            // Events are processed after each switch so that the new appearance reaches the
            // widgets before they are captured.
            Tokens::forceAppearance(&dialog, dark);
            QCoreApplication::processEvents();
            QVERIFY(
                saveGrab(dialog, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        Tokens::forceAppearance(&dialog, false);
    }
};

} // namespace

class StashSheetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void branchFromStashTakesATrimmedName() {
        SheetBench bench;
        bench.start();
        const Stash stash = stashOf(bench, 1, QStringLiteral("half done"));
        auto* sheet = bench.open<StashBranchSheet>(BranchSheet::stashBranch(stash));
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("New branch from “half done”?"));
        QVERIFY(sheet->switchFact()->text().endsWith(
            QStringLiteral(" switches to the new branch. Uncommitted changes here have to be committed or "
                           "stashed first.")));
        // No name has been typed yet. Spaces and tabs alone must count as no name too, while "
        // rescued\t" is accepted and ends up as the branch "rescued".
        QVERIFY(!sheet->createButton()->isEnabled());
        sheet->nameField()->setText(QStringLiteral(" \t "));
        QVERIFY(!sheet->createButton()->isEnabled());
        sheet->nameField()->setText(QStringLiteral("  rescued\t"));
        QVERIFY(sheet->createButton()->isEnabled());
        bench.grab(QStringLiteral("stash-branch-sheet"));

        bench.pressReturn();
        // The button goes dead as soon as Return is pressed, before the sheet closes, so a second
        // press has nothing to start.
        QVERIFY(!sheet->createButton()->isEnabled());
        QVERIFY(bench.closedAfter());
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("rescued"));
        // Branching uses the stash up: the entry leaves the list and its file, which stash push
        // had removed, is back in the worktree.
        QCOMPARE(stashCount(bench), 0);
        QVERIFY(bench.repo.exists(QStringLiteral("s0.txt")));
    }

    void dropSaysHowManyFilesGoAndDropsOnce_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("fact");
        QTest::newRow("one") << 1
                             << "Its 1 file of changes go away. corvask cannot bring a dropped stash back.";
        QTest::newRow("three")
            << 3 << "Its 3 files of changes go away. corvask cannot bring a dropped stash back.";
    }
    void dropSaysHowManyFilesGoAndDropsOnce() {
        QFETCH(int, files);
        QFETCH(QString, fact);
        SheetBench bench;
        bench.start();
        // Made first, so "newer" sits on top of it. Were the drop to run twice by position, this
        // entry would go as well; the final list must still hold it.
        stashOf(bench, 1, QStringLiteral("older"));
        const Stash stash = stashOf(bench, files, QStringLiteral("newer"));
        auto* sheet = bench.open<DropStashSheet>(BranchSheet::dropStash(stash));
        QCOMPARE(sheet->title(), QStringLiteral("Drop “newer”?"));
        QCOMPARE(sheet->fact()->text(), fact);
        QVERIFY(sheet->fact()->warning());
        if (files == 3) bench.grab(QStringLiteral("drop-stash-sheet"));
        // A second press must not drop the entry that moves up in its place.
        sheet->dropButton()->click();
        QVERIFY(!sheet->dropButton()->isEnabled());
        sheet->dropButton()->click();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"stash", "list", "--format=%s"}), QStringLiteral("On main: older"));
    }

    void aStashDroppedElsewhereIsReportedGone() {
        SheetBench bench;
        bench.start();
        const Stash stash = stashOf(bench, 1, QStringLiteral("shared"));
        QTemporaryDir elsewhere;
        // Worktrees of one repository share the stash list, so a drop in this one also removes the
        // entry for the bench. Without --detach, git would make a branch named wt here.
        bench.repo.git({"worktree", "add", "--quiet", "--detach", elsewhere.path() + "/wt"});
        bench.repo.git({"-C", elsewhere.path() + "/wt", "stash", "drop", "--quiet"});
        // The sheet is opened with the Stash value read before the drop, so it asks for an entry
        // that git no longer has.
        auto* sheet = bench.open<DropStashSheet>(BranchSheet::dropStash(stash));
        sheet->dropButton()->click();
        QVERIFY(bench.closedAfter());
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(),
                 QStringLiteral(
                     "Drop stash failed: The stash “shared” is gone. Another worktree may have popped or "
                     "dropped it."));
    }

    void stashingEverythingLeavesACleanWorktree() {
        SheetBench bench;
        // One edit, one staged new file and one untracked file. The staged b.txt counts as
        // changed, which gives the 2 and 1 in the summary.
        bench.repo.write(QStringLiteral("a.txt"), "changed\n");
        bench.repo.write(QStringLiteral("b.txt"), "b\n");
        bench.repo.write(QStringLiteral("new.txt"), "new\n");
        bench.repo.git({"add", "b.txt"});
        bench.start();
        StashChangesBench stashing(bench);
        StashChangesSheet* sheet = stashing.sheet;
        QCOMPARE(sheet->title(), QStringLiteral("Stash the changes in main?"));
        QCOMPARE(sheet->files()->count(), 3);
        QCOMPARE(sheet->selectButton()->text(), QStringLiteral("Select None"));
        QCOMPARE(sheet->summaryText(),
                 QStringLiteral(
                     "2 changed files and 1 untracked file go aside, and this worktree goes back to the "
                     "last commit. Any worktree of the repository can bring them back."));
        stashing.grab(QStringLiteral("stash-changes-sheet"));

        sheet->selectButton()->click();
        QCOMPARE(sheet->summaryText(), QStringLiteral("Choose the files to put aside."));
        QVERIFY(!sheet->stashButton()->isEnabled());
        QCOMPARE(sheet->selectButton()->text(), QStringLiteral("Select All"));
        sheet->selectButton()->click();
        // kept() holds the unticked paths, so an empty set means that all the files go aside.
        QVERIFY(sheet->kept().isEmpty());

        sheet->nameField()->setText(QStringLiteral("  everything "));
        sheet->stashButton()->click();
        QVERIFY(!sheet->stashButton()->isEnabled());
        QVERIFY(stashing.stashed());
        // It went as soon as its files left the changes, not after the whole refresh.
        QVERIFY(stashing.closedWhileOperating);
        // Porcelain status lists untracked files too, so empty output shows that new.txt was put
        // aside along with the others.
        QCOMPARE(bench.git({"status", "--porcelain"}), QString());
        QCOMPARE(bench.git({"stash", "list", "--format=%s"}), QStringLiteral("On main: everything"));
    }

    void stashingSomeFilesTakesTheirPathsLiterally() {
        SheetBench bench;
        // Read as a pattern, this file's name would also match a.txt and c.txt. Those two are left
        // unticked below, so a stash that expanded the star would take them and fail the checks at
        // the end.
        bench.repo.commitFile(QStringLiteral("*.txt"), "star\n", QStringLiteral("star"));
        bench.repo.write(QStringLiteral("*.txt"), "star changed\n");
        bench.repo.write(QStringLiteral("a.txt"), "a changed\n");
        bench.repo.write(QStringLiteral("c.txt"), "c\n");
        bench.repo.git({"add", "c.txt"});
        bench.start();
        StashChangesBench stashing(bench);
        StashChangesSheet* sheet = stashing.sheet;
        sheet->setTicked(QStringLiteral("a.txt"), false);
        sheet->setTicked(QStringLiteral("c.txt"), false);
        QCOMPARE(sheet->summaryText(),
                 QStringLiteral(
                     "1 changed file go aside, and the files left unticked stay as they are. Any worktree "
                     "of the repository can bring them back."));
        QCOMPARE(sheet->selectButton()->text(), QStringLiteral("Select All"));
        // The list's own check boxes follow the same state.
        QListWidgetItem* first = sheet->files()->item(0);
        // Does not assume which file is listed first: the expected state follows from the text of
        // the row.
        QCOMPARE(first->checkState(), first->text() == "*.txt" ? Qt::Checked : Qt::Unchecked);
        sheet->stashButton()->click();
        QVERIFY(stashing.stashed());
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QCOMPARE(bench.repo.read(QStringLiteral("a.txt")), QByteArray("a changed\n"));
        // The ticked file is back at its committed content, while a.txt keeps its edit and c.txt
        // stays staged.
        QCOMPARE(bench.repo.read(QStringLiteral("*.txt")), QByteArray("star\n"));
        QVERIFY(bench.git({"diff", "--cached", "--name-only"}).contains("c.txt"));
    }

    void stashingOnlyUntrackedFiles() {
        SheetBench bench;
        bench.repo.write(QStringLiteral("a.txt"), "changed\n");
        bench.repo.write(QStringLiteral("new.txt"), "new\n");
        bench.start();
        StashChangesBench stashing(bench);
        StashChangesSheet* sheet = stashing.sheet;
        // Unticking through the list itself.
        for (int row = 0; row < sheet->files()->count(); ++row)
            if (sheet->files()->item(row)->text() == "a.txt")
                sheet->files()->item(row)->setCheckState(Qt::Unchecked);
        // Changing a row's check box must reach the same set that setTicked and the summary work
        // with.
        QCOMPARE(sheet->kept(), QSet<QString>{QStringLiteral("a.txt")});
        QCOMPARE(
            sheet->summaryText(),
            QStringLiteral("1 untracked file go aside, and the files left unticked stay as they are. Any "
                           "worktree of the repository can bring them back."));
        sheet->stashButton()->click();
        QVERIFY(stashing.stashed());
        // The one ticked file is untracked, so the stash has to include untracked files for it to
        // leave the worktree.
        QVERIFY(!bench.repo.exists(QStringLiteral("new.txt")));
        QCOMPARE(bench.repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));
        QCOMPARE(stashCount(bench), 1);
    }

    void aDetachedHeadStashesThisWorktree() {
        SheetBench bench;
        bench.repo.git({"checkout", "--quiet", "--detach"});
        bench.start();
        StashChangesBench stashing(bench);
        // With no branch checked out there is no name to show, so the title speaks of the
        // worktree. Nothing was changed either, and the sheet then reads as it does when no file
        // is ticked.
        QCOMPARE(stashing.sheet->title(), QStringLiteral("Stash the changes in this worktree?"));
        QCOMPARE(stashing.sheet->summaryText(), QStringLiteral("Choose the files to put aside."));
        QVERIFY(!stashing.sheet->stashButton()->isEnabled());
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
CORVASK_WIDGETS_TEST_MAIN(StashSheetsTest)
#include "test_stash_sheets.moc"
