/*
 * Runs the switch, new, track and rename sheets against real temporary repositories and checks the
 * outcome with git as well as in the widgets. A test prepares the repository first, starts the
 * bench so the model loads that state, opens a sheet, works its controls, and then calls
 * closedAfter, which waits for the operation and its refresh and tells whether the sheet went
 * away. A refused operation must leave the sheet open with its input, so the failing cases expect
 * false from that call. The place chosen for a new branch is a stored setting shared by the tests,
 * and is therefore reset before each one.
 */
#include "app/model/branch_operations.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/worktree_operations.h"
#include "app/ui/elided_label.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/rename_branch_sheet.h"
#include "app/views/sheets/switch_branch_sheet.h"
#include "app/views/sheets/track_branch_sheet.h"
#include "kit/git/worktree.h"
#include "sheet_fixture.h"
#include "support/model_reads.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QAccessible>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

using namespace corvask;
using namespace corvask::testing;
using Place = BranchOperations::NewBranchPlace;

namespace {

// Visibility is asked relative to the sheet, so a fact counts unless it, or a parent below the
// sheet, is hidden; whether the window itself is on screen makes no difference.
QStringList factTexts(const QWidget* sheet) {
    QStringList texts;
    for (const Fact* fact : sheet->findChildren<Fact*>())
        if (fact->isVisibleTo(sheet)) texts << fact->text();
    return texts;
}

// A missing ref ends the whole run through qFatal with the name in the message, which is also why
// no return follows the loop.
const BranchRef& refNamed(const HistoryModel& history, const QString& name) {
    for (const BranchRef& ref : history.refs())
        if (ref.name == name) return ref;
    qFatal("no ref %s", qPrintable(name));
}

// A bare origin that holds the branch, fetched; the local copy of the branch is deleted.
std::shared_ptr<TempRepo> originWith(TempRepo& repo, const QString& branch) {
    // The order matters: the branch must be pushed before its local copy is deleted, and the fetch
    // leaves origin/<branch> as the remaining ref to it. The delete works because the branch was
    // created without being checked out.
    std::shared_ptr<TempRepo> origin = repo.addBareRemote();
    repo.git({"branch", branch});
    repo.git({"push", "--quiet", "origin", branch});
    repo.git({"branch", "-D", branch});
    repo.git({"fetch", "--quiet", "origin"});
    return origin;
}

} // namespace

class BranchSheetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it, a place stored
    // by one row would be preselected in the next, and the checks that the picker starts on the
    // worktree would depend on the order of the run.
    void init() { QVERIFY(testing::writeSetting(QStringLiteral("newBranchPlace"), QVariant())); }

    void uncommittedFilesAreNamedByFileName_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("text");
        const QString tail = QStringLiteral(". If one would clash with x, git stops and nothing changes.");
        QTest::newRow("one") << QStringList{"d/a.txt"} << "1 uncommitted file comes along: a.txt" + tail;
        QTest::newRow("three") << QStringList{"a", "b", "c"}
                               << "3 uncommitted files come along: a, b, c" + tail;
        // At most three names are listed and the rest are counted: of four paths the first three
        // are named, leaving 4 - 3 = 1 more. Equal file names from different folders are not
        // merged, so a.txt appears twice.
        QTest::newRow("four, same name twice")
            << QStringList{"d/a.txt", "e/a.txt", "b", "c"}
            << "4 uncommitted files come along: a.txt, a.txt, b and 1 more" + tail;
    }
    void uncommittedFilesAreNamedByFileName() {
        QFETCH(QStringList, paths);
        QFETCH(QString, text);
        QCOMPARE(SwitchBranchSheet::uncommittedText(paths, QStringLiteral("x")), text);
    }

    // The list of uncommitted files arrives some time after the sheet opens. Until then
    // uncommitted() holds no value and the sheet cannot switch, so the first group of checks has
    // to run before settleAll lets the list in.
    void switchWaitsForTheListThenStashesAndSwitches() {
        SheetBench bench;
        bench.repo.branch(QStringLiteral("other"));
        bench.repo.write(QStringLiteral("a.txt"), "changed\n");
        bench.repo.write(QStringLiteral("new.txt"), "new\n");
        bench.start();
        auto* sheet = bench.open<SwitchBranchSheet>(BranchSheet::switchTo(QStringLiteral("other")));
        const QString folder = QFileInfo(bench.repo.path()).fileName();
        QCOMPARE(sheet->title(), QStringLiteral("Switch %1 to other?").arg(folder));
        QVERIFY(!sheet->uncommitted());
        QVERIFY(!sheet->switchButton()->isEnabled());
        QVERIFY(!sheet->stashButton()->isVisibleTo(sheet));
        QCOMPARE(factTexts(sheet), QStringList{"main keeps its commits."});
        bench.pressReturn(); // before the list: nothing
        QVERIFY(bench.dialog());

        bench.settleAll();
        // One tracked file that was changed and one untracked file: both count as uncommitted.
        QCOMPARE(sheet->uncommitted()->size(), 2);
        QVERIFY(sheet->switchButton()->isEnabled());
        QVERIFY(sheet->switchButton()->isDefault());
        QVERIFY(sheet->stashButton()->isVisibleTo(sheet));
        QCOMPARE(sheet->stashButton()->toolTip(), QStringLiteral("Stash the changes, then switch"));
        // The fact about the files now stands before the one saying that main keeps its commits.
        QCOMPARE(factTexts(sheet).size(), 2);
        QVERIFY(factTexts(sheet).first().startsWith("2 uncommitted files come along: "));
        bench.grab(QStringLiteral("switch-branch-sheet"));

        sheet->stashButton()->click();
        // Both buttons go dead within the click itself, before any event is processed, so a second
        // press cannot start another operation while the first runs.
        QVERIFY(!sheet->stashButton()->isEnabled());
        QVERIFY(!sheet->switchButton()->isEnabled());
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("other"));
        QVERIFY(bench.git({"stash", "list", "--format=%s"}).contains("corvask: before switching to other"));
        // An empty status also shows that the stash took the untracked new.txt; a plain git stash
        // would leave it behind and it would be listed here.
        QCOMPARE(bench.git({"status", "--porcelain"}), QString());
    }

    void aCleanDetachedWorktreeSwitchesOnReturn() {
        SheetBench bench;
        bench.repo.branch(QStringLiteral("other"));
        bench.repo.git({"checkout", "--quiet", "--detach"});
        bench.start();
        auto* sheet = bench.open<SwitchBranchSheet>(BranchSheet::switchTo(QStringLiteral("other")));
        bench.settleAll();
        // A loaded but empty list is different from no list yet: the optional has a value, and
        // that is what lets Return switch.
        QCOMPARE(sheet->uncommitted(), std::optional(QStringList()));
        QVERIFY(!sheet->stashButton()->isVisibleTo(sheet));
        QCOMPARE(factTexts(sheet), QStringList()); // no branch keeps anything
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("other"));
    }

    // Places travel through the data table as ints and are cast back to Place where they are used.
    void newBranchGoesWhereItIsPut_data() {
        QTest::addColumn<int>("place");
        // Chosen through assistive technology's Toggle rather than a click.
        QTest::addColumn<bool>("accessibly");
        QTest::newRow("new worktree") << int(Place::worktree) << false;
        QTest::newRow("here") << int(Place::here) << false;
        QTest::newRow("nowhere") << int(Place::nowhere) << false;
        QTest::newRow("here, toggled accessibly") << int(Place::here) << true;
        QTest::newRow("nowhere, toggled accessibly") << int(Place::nowhere) << true;
    }
    void newBranchGoesWhereItIsPut() {
        QFETCH(int, place);
        QFETCH(bool, accessibly);
        SheetBench bench;
        bench.start();
        const QString folder =
            WorktreeOperations::worktreeFolder(bench.repo.path(), QStringLiteral("feat/x"));
        // Registered before the worktree exists, because a failed check returns from the test at
        // once and the bench's destructor must still find the folder to remove.
        bench.beside << folder;
        auto* sheet =
            bench.open<NewBranchSheet>(BranchSheet::newBranch(bench.repo.head(), QStringLiteral("First")));
        QCOMPARE(sheet->picker()->place(), Place::worktree);
        QCOMPARE(sheet->startLabel()->text(), QStringLiteral("First"));
        QCOMPARE(sheet->nameField()->placeholderText(), QStringLiteral("feature/short-name"));
        // Only spaces and tabs: nothing to create, and Return does nothing.
        QTest::keyClicks(sheet->nameField(), " \t ");
        QVERIFY(!sheet->createButton()->isEnabled());
        bench.pressReturn();
        QVERIFY(bench.dialog());
        if (place == int(Place::worktree)) bench.grab(QStringLiteral("new-branch-sheet"));

        QRadioButton* chosen = sheet->picker()->button(Place(place));
        // Both routes must have the same effect: the button ends up checked, the branch lands in
        // that place and the choice is stored.
        if (accessibly)
            QAccessible::queryAccessibleInterface(chosen)->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
        else
            chosen->click();
        QVERIFY(chosen->isChecked());
        // The blanks around the name are dropped when the branch is created: the two leading
        // spaces and the trailing tab do not reach git, and the branch is feat/x.
        sheet->nameField()->setText(QStringLiteral("  feat/x\t"));
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        QVERIFY(bench.localBranches().contains("feat/x"));
        QCOMPARE(NewBranchSheet::storedPlace(), Place(place));
        switch (Place(place)) {
        case Place::worktree:
            // The model moves its selection to the new worktree, while the folder the bench
            // started in stays on main.
            QCOMPARE(testing::selectedWorktree(*bench.model), folder);
            QCOMPARE(Repository(folder).git.run({"branch", "--show-current"}).trimmed(),
                     QStringLiteral("feat/x"));
            QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("main"));
            break;
        case Place::here:
            QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("feat/x"));
            break;
        case Place::nowhere:
            QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("main"));
            // The folder name was worked out above from the same branch name, so its absence shows
            // that no worktree was made on the side.
            QVERIFY(!QFileInfo::exists(folder));
            break;
        }
    }

    // Two fallbacks in one test. A stored place that matches no known one gives the worktree, and
    // a branch that git refuses, here because main already exists, leaves the sheet open for
    // another try.
    void aFailedNewBranchStaysOpenAsTyped() {
        QVERIFY(testing::writeSetting("newBranchPlace", "elsewhere"));
        SheetBench bench;
        bench.start();
        auto* sheet = bench.open<NewBranchSheet>(BranchSheet::newBranch("main", "main"));
        QVERIFY(sheet->picker()->button(Place::worktree)->isChecked());
        sheet->picker()->button(Place::nowhere)->click();
        sheet->nameField()->setText(QStringLiteral(" main"));
        sheet->createButton()->click();
        QVERIFY(!sheet->createButton()->isEnabled());
        QVERIFY(!bench.closedAfter());
        // The leading space is still there: trimming applies to the name handed to git, not to the
        // text in the field.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral(" main"));
        QVERIFY(sheet->createButton()->isEnabled());
        QVERIFY(!sheet->working());
        QVERIFY(OperationStatus::of(*bench.model).errorMessage());
    }

    // The repository changes from outside while the sheet is open: the watchers' refresh and the
    // history's reload leave the sheet and what was typed in it as they were.
    void anOpenSheetKeepsItsTypingWhileTheRepositoryChangesOutside() {
        SheetBench bench;
        bench.start();
        auto* sheet = bench.open<NewBranchSheet>(BranchSheet::newBranch("main", "main"));
        QVERIFY(sheet);
        sheet->picker()->button(Place::nowhere)->click();
        QTest::keyClicks(sheet->nameField(), QStringLiteral("topic/half-typed"));
        const QDialog* shown = bench.dialog();

        bench.repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second, from outside"));
        bench.repo.git({"branch", "made-outside"});
        // The handlers are called directly, so the refresh starts at a known moment and does not
        // hang on when the system reports a file change.
        for (const RecordingWatchers::Made& watcher : std::as_const(bench.watchers.made))
            watcher.handler();
        bench.reloadHistory();
        QTRY_VERIFY(!testing::isRefreshing(*bench.model));
        // Proves that the history really took in the outside change; otherwise the checks below
        // could pass simply because nothing had happened.
        QVERIFY(BranchRef::localNames(bench.history().refs()).contains(QStringLiteral("made-outside")));

        QCOMPARE(bench.dialog(), shown);
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("topic/half-typed"));
        QVERIFY(sheet->picker()->button(Place::nowhere)->isChecked());
        QVERIFY(sheet->createButton()->isEnabled());
        sheet->createButton()->click();
        QVERIFY(bench.closedAfter());
        // The sheet was opened with the name main, which has since moved to the second commit. The
        // new branch matches main as it is now, not as it was when the sheet opened.
        QCOMPARE(bench.git({"rev-parse", "topic/half-typed"}), bench.git({"rev-parse", "main"}));
    }

    void trackChecksOutARemoteBranchWithASlash() {
        SheetBench bench;
        auto origin = originWith(bench.repo, QStringLiteral("feature/x"));
        bench.start();
        // The stored place belongs to the new branch sheet. With "here" stored, this picker must
        // still start on the worktree, and it offers no button for nowhere, since checking out
        // needs a folder.
        QVERIFY(testing::writeSetting("newBranchPlace", "here"));
        auto* sheet =
            bench.open<TrackBranchSheet>(BranchSheet::track(refNamed(bench.history(), "origin/feature/x")));
        QCOMPARE(sheet->title(), QStringLiteral("Check out feature/x?"));
        QVERIFY(sheet->findChild<TokenLabel*>()); // the title
        QCOMPARE(sheet->picker()->place(), Place::worktree);
        QVERIFY(!sheet->picker()->button(Place::nowhere));
        QCOMPARE(sheet->picker()->caption()->text(),
                 QStringLiteral("Where an agent can work on it beside this one."));
        bench.grab(QStringLiteral("track-branch-sheet"));

        sheet->picker()->button(Place::here)->click();
        QCOMPARE(sheet->picker()->caption()->text(), QStringLiteral("Uncommitted changes come along."));
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("feature/x"));
        // The local branch must also follow the remote one; the slash in its name must not be
        // mistaken for the end of the remote's name.
        QCOMPARE(bench.git({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"}),
                 QStringLiteral("origin/feature/x"));

        // A local branch of that name already: git refuses and the sheet stays.
        auto* again =
            bench.open<TrackBranchSheet>(BranchSheet::track(refNamed(bench.history(), "origin/feature/x")));
        again->picker()->button(Place::here)->click();
        again->checkOutButton()->click();
        QVERIFY(!bench.closedAfter());
        QVERIFY(again->checkOutButton()->isEnabled());
    }

    void renameStartsFromTheNameAndTheHistoryFollows() {
        SheetBench bench;
        auto origin = bench.repo.addBareRemote();
        bench.repo.branch(QStringLiteral("topic"));
        bench.repo.git({"push", "--quiet", "-u", "origin", "topic"});
        bench.repo.branch(QStringLiteral("plain"));
        bench.start();
        // The history is narrowed to the branch about to be renamed. After the rename that name no
        // longer exists, so the scope has to move to the new one, which the last check confirms.
        run(bench.history().setScope(HistoryModel::Scope::branch("topic")));

        // This branch was never pushed with an upstream, so it gets no line about the remote.
        // Opening the next sheet replaces this one, and its pointer is not used after that.
        auto* plain = bench.open<RenameBranchSheet>(BranchSheet::rename("plain"));
        QVERIFY(!plain->findChild<QWidget*>("upstreamLine"));
        auto* sheet = bench.open<RenameBranchSheet>(BranchSheet::rename("topic"));
        QCOMPARE(sheet->title(), QStringLiteral("Rename topic"));
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("topic"));
        QVERIFY(!sheet->renameButton()->isEnabled());
        auto* line = sheet->findChild<TokenLabel*>("upstreamLine");
        QCOMPARE(line->text(),
                 "origin/topic keeps its name on the remote. Push to start a branch under the new name.");
        sheet->nameField()->setText(QStringLiteral(" topic"));
        QVERIFY(sheet->renameButton()->isEnabled()); // differs as typed
        // A lone tab differs from the old name but is empty once trimmed, so there is nothing to
        // rename to.
        sheet->nameField()->setText(QStringLiteral("\t"));
        QVERIFY(!sheet->renameButton()->isEnabled());
        // The trailing space is trimmed on the way to git, and the branch becomes renamed.
        sheet->nameField()->setText(QStringLiteral("renamed "));
        bench.grab(QStringLiteral("rename-branch-sheet"));
        bench.pressReturn();
        QVERIFY(bench.closedAfter());
        QVERIFY(bench.localBranches().contains("renamed"));
        QVERIFY(!bench.localBranches().contains("topic"));
        QCOMPARE(bench.history().scope(), HistoryModel::Scope::branch("renamed"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(BranchSheetsTest)
#include "test_branch_sheets.moc"
