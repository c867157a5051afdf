/*
 * Checks for six kinds of sheet that the dialog closes once git is done, while the window has yet
 * to refresh and show its notice. openAndPress opens one sheet and starts its operation; the test
 * then listens to the dialog's finished signal and records the operation status at that very
 * moment. Afterwards it lets everything settle and checks the final state. Each row has its own
 * SheetBench, which holds the repository, the model and the window.
 */
#include "app/model/branch_operations.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/window_presentation.h"
#include "app/views/sheets/commit_operation_sheet.h"
#include "app/views/sheets/interactive_rebase_sheet.h"
#include "app/views/sheets/merge_branch_sheet.h"
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/new_tag_sheet.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/reset_sheet.h"
#include "sheet_fixture.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QRadioButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The values travel through an int column of the test data and are cast back, and each has its
// case in openAndPress.
enum class Sheet { newBranch, newTag, merge, interactiveRebase, reset, cherryPick };

// Opens the sheet over a repository where it has work to do, and presses its action once it may.
void openAndPress(SheetBench& bench, Sheet sheet, const QString& base, const QString& topic) {
    // The waiting macros leave the enclosing function with a plain return when they fail, so this
    // helper has to return void.
    switch (sheet) {
    case Sheet::newBranch: {
        auto* view = bench.open<NewBranchSheet>(BranchSheet::newBranch("main", "main"));
        view->picker()->button(BranchOperations::NewBranchPlace::nowhere)->click();
        view->nameField()->setText(QStringLiteral("fresh"));
        QTRY_VERIFY_WITH_TIMEOUT(view->createButton()->isEnabled(), 60000);
        view->createButton()->click();
        return;
    }
    case Sheet::newTag: {
        auto* view = bench.open<NewTagSheet>(BranchSheet::newTag("HEAD", "main"));
        QTest::keyClicks(view->nameField(), QStringLiteral("v9"));
        QTRY_VERIFY_WITH_TIMEOUT(view->createButton()->isEnabled(), 60000);
        view->createButton()->click();
        return;
    }
    case Sheet::merge: {
        auto* view = bench.open<MergeBranchSheet>(BranchSheet::merge(QStringLiteral("topic")));
        // action is tested for null first, because the polling may begin before the sheet has a
        // Merge button.
        QTRY_VERIFY_WITH_TIMEOUT(view->action(QStringLiteral("Merge")) &&
                                     view->action(QStringLiteral("Merge"))->isEnabled(),
                                 60000);
        view->action(QStringLiteral("Merge"))->click();
        return;
    }
    case Sheet::interactiveRebase: {
        auto* view =
            bench.open<InteractiveRebaseSheet>(BranchSheet::interactiveRebase(commitAt(bench.repo, base)));
        // base is the commit before "On main", so that one commit is there to be rebased.
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 60000);
        view->action(QStringLiteral("Rebase"))->click();
        return;
    }
    case Sheet::reset: {
        auto* view = bench.open<ResetSheet>(BranchSheet::reset(commitAt(bench.repo, base)));
        QTRY_VERIFY_WITH_TIMEOUT(view->preview(), 60000);
        // A read preview alone is not enough: the widgets are given time to follow it before the
        // press.
        bench.settleAll();
        view->action(QStringLiteral("Reset"))->click();
        return;
    }
    case Sheet::cherryPick: {
        // The picked commit is on topic only and adds t.txt, a file main does not have, so it
        // applies without a conflict.
        auto* view = bench.open<CommitOperationSheet>(BranchSheet::commit(
            CommitOperation::cherryPick, CommitSelection::one(commitAt(bench.repo, topic))));
        QTRY_VERIFY_WITH_TIMEOUT(view->loaded(), 60000);
        bench.settleAll();
        view->action(QStringLiteral("Cherry-pick"))->click();
        return;
    }
    }
}

} // namespace

class SheetClosingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // notices says whether a notice is left once all is over; of these operations just the new
    // branch ends without one.
    void aSheetGoesWhenGitIsDoneNotAfterTheRefresh_data() {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<bool>("notices");
        QTest::newRow("new branch") << int(Sheet::newBranch) << false;
        QTest::newRow("new tag") << int(Sheet::newTag) << true;
        QTest::newRow("merge") << int(Sheet::merge) << true;
        QTest::newRow("interactive rebase") << int(Sheet::interactiveRebase) << true;
        QTest::newRow("reset") << int(Sheet::reset) << true;
        QTest::newRow("cherry-pick") << int(Sheet::cherryPick) << true;
    }
    void aSheetGoesWhenGitIsDoneNotAfterTheRefresh() {
        QFETCH(int, sheet);
        QFETCH(bool, notices);
        SheetBench bench;
        // The commit both branches share. topic then adds t.txt and main adds m.txt, so the two
        // diverge and the merge cannot fast-forward, yet touch no common file and so do not
        // conflict.
        const QString base = bench.repo.head();
        bench.repo.branch(QStringLiteral("topic"));
        bench.repo.git({"checkout", "--quiet", "topic"});
        const QString topic =
            bench.repo.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("On topic"));
        bench.repo.git({"checkout", "--quiet", "main"});
        bench.repo.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("On main"));
        bench.start();
        WindowPresentation::of(*bench.model)->showHistory();
        bench.settleAll();

        openAndPress(bench, Sheet(sheet), base, topic);
        // The dialog must still be there after the press, which starts the operation but does not
        // wait for it.
        QDialog* dialog = bench.dialog();
        QVERIFY(dialog);
        // What the window still had to do when the sheet went: the refresh, then the texts.
        std::optional<bool> operationLabelled;
        // Empty until the dialog finishes, so a value also serves as the sign that the signal
        // came.
        std::optional<bool> noticeShown;
        // The status is read inside the handler, because by the time a polling wait returns the
        // refresh may have ended and the order could no longer be told.
        connect(dialog, &QDialog::finished, this, [&] {
            operationLabelled = OperationStatus::of(*bench.model).operation().has_value();
            noticeShown = OperationStatus::of(*bench.model).notice().has_value();
        });
        QTRY_VERIFY_WITH_TIMEOUT(operationLabelled.has_value(), 60000);
        // The label is still set and the notice not yet there, which places the closing between
        // the end of git's work and the end of the refresh.
        QCOMPARE(*operationLabelled, true);
        QCOMPARE(*noticeShown, false);
        settle(*bench.model);
        bench.settleAll();
        QVERIFY(!bench.history().sheet());
        // The operation still ends as before: its label goes and its notice comes.
        QCOMPARE(OperationStatus::of(*bench.model).operation(), std::nullopt);
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*bench.model).notice().has_value(), notices);
    }
};

CORVASK_WIDGETS_TEST_MAIN(SheetClosingTest)
#include "test_sheet_closing.moc"
