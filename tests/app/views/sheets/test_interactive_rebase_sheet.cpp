/*
 * Covers the interactive rebase sheet at two levels. Its static helpers, which word the summary,
 * build the steps and the agent's plan, and keep the first row valid, are checked on made-up rows
 * without a repository. The remaining tests open the sheet on real repositories, wait until it has
 * loaded, change the plan by row moves and actions, then press Rebase and compare the resulting
 * history. A rebase finishes in two stages: the sheet is dismissed first, and the operation must
 * then end before its outcome is read.
 */
#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/views/sheets/branch_sheet_view.h"
#include "app/views/sheets/commit_operation_sheet.h"
#include "app/views/sheets/interactive_rebase_sheet.h"
#include "app/views/sheets/sheet_dialog.h"
#include "kit/history/log_scope.h"
#include "operation_fixture.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/commit_subjects.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>

using namespace corvask;
using namespace corvask::testing;
using Action = RebaseStep::Action;

namespace {

// Builds a row without a repository. Repeating the name gives a hash long enough to be shortened:
// "a" becomes "aaaaaaaa", which shortens to "aaaaaaa". Without a message the row takes the
// commit's subject, as an unedited row would.
RebasePlanRow row(const QString& name, Action action = Action::pick, const QString& message = {}) {
    Commit commit;
    commit.hash = name.repeated(8).left(40);
    commit.subject = QStringLiteral("subject ") + name;
    return {commit, action, message.isEmpty() ? commit.subject : message};
}

QList<Action> actions(const QList<RebasePlanRow>& rows) {
    QList<Action> list;
    for (const RebasePlanRow& each : rows)
        list << each.action;
    return list;
}

// A base and then commits "one" to "four", each adding its own file.
struct Stack {
    TempRepo repo;
    QString base;
    // Since no two commits touch the same file, they can be reordered, folded or dropped without
    // conflicts, and a test fails only for reasons of its own.
    Stack() {
        base = repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("base"));
        for (const char* name : {"one", "two", "three", "four"})
            repo.commitFile(QString::fromLatin1(name) + QStringLiteral(".txt"), name,
                            QString::fromLatin1(name));
    }
    // Lists the commits after the base, newest first, which is the opposite of the sheet's own
    // order. The range leaves the base out.
    QStringList subjects() const {
        return testing::subjects(
            repo.repository().log(LogScope::ref(base + QStringLiteral("..HEAD")), std::nullopt, 100, 0));
    }
};

QStringList subjectsOf(const QList<RebasePlanRow>& rows) {
    QStringList subjects;
    for (const RebasePlanRow& each : rows)
        subjects << each.commit.subject;
    return subjects;
}

} // namespace

class InteractiveRebaseSheetTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // A squash or fixup joins the commit before it, and a drop vanishes, so only pick and reword
    // add to the result. In the second case, pick and reword give the 2 commits, squash and fixup
    // fold away, and 1 is dropped.
    void summarisesThePlan_data() {
        QTest::addColumn<QList<Action>>("plan");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one") << QList<Action>{Action::pick} << "1 commit becomes 1 commit.";
        QTest::newRow("squash and drop")
            << QList<Action>{Action::pick, Action::reword, Action::squash, Action::drop, Action::fixup}
            << "5 commits become 2 commits, and 1 is dropped.";
        QTest::newRow("all dropped") << QList<Action>{Action::drop, Action::drop}
                                     << "2 commits become 0 commits, and 2 are dropped.";
    }
    void summarisesThePlan() {
        QFETCH(QList<Action>, plan);
        QFETCH(QString, summary);
        QList<RebasePlanRow> rows;
        for (Action action : plan)
            rows << row(QString::number(rows.size()), action);
        QCOMPARE(InteractiveRebaseSheet::summary(rows), summary);
    }

    // Steps and plan treat a message differently. The step for a reword carries the text
    // untouched, blank lines and "#" line included, and a pick carries none, so git keeps the old
    // message. The plan for the agent has one line per commit, so it quotes only the first line
    // that is not blank.
    void writesStepsAndThePlanForTheAgent() {
        const QList<RebasePlanRow> rows{
            row(QStringLiteral("a")),
            row(QStringLiteral("b"), Action::reword, QStringLiteral("\n\nNew title\n# kept")),
            row(QStringLiteral("c"), Action::fixup)};
        const QList<RebaseStep> steps = InteractiveRebaseSheet::steps(rows);
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps[1].message, QStringLiteral("\n\nNew title\n# kept"));
        QCOMPARE(steps[0].message, std::nullopt);
        QCOMPARE(steps[2].action, Action::fixup);
        QCOMPARE(InteractiveRebaseSheet::plan(QStringLiteral("main"), QStringLiteral("1234567"),
                                              QStringLiteral("~/app"), rows),
                 QStringLiteral(
                     "Please rebase main interactively onto 1234567, in the worktree at ~/app, with this "
                     "plan, oldest first:\n"
                     "pick aaaaaaa subject a\n"
                     "reword bbbbbbb subject b \u2192 \"New title\"\n"
                     "fixup ccccccc subject c\n"
                     "Do not push."));
        // Each row takes 34 pixels and the frame 10, so 2 rows need 2 * 34 + 10 = 78. Twelve rows
        // would need 418, but the height stops at 300.
        QCOMPARE(InteractiveRebaseSheet::listHeight(2), 78);
        QCOMPARE(InteractiveRebaseSheet::listHeight(12), 300);
    }

    void theFirstKeptRowNeverFolds() {
        QList<RebasePlanRow> rows{row(QStringLiteral("a"), Action::drop),
                                  row(QStringLiteral("b"), Action::squash),
                                  row(QStringLiteral("c"), Action::fixup)};
        // Row 0 is dropped, so row 1 is the first that stays. Its squash has no earlier commit to
        // fold into and becomes a pick, while the fixup after it can fold into that pick and is
        // left alone.
        QCOMPARE(InteractiveRebaseSheet::firstKept(rows), 1);
        InteractiveRebaseSheet::normalize(rows);
        QCOMPARE(actions(rows), (QList<Action>{Action::drop, Action::pick, Action::fixup}));
    }

    void rewritesTheBranchAsPlanned() {
        Stack stack;
        // A fifth commit, so that the plan can move, reword, squash and drop different commits in
        // one run.
        stack.repo.commitFile(QStringLiteral("body.txt"), "x\n", QStringLiteral("five"));
        auto model = makeViewModel(stack.repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(
            new InteractiveRebaseSheet(model.get(), commitAt(stack.repo, stack.base), presented.dismiss()),
            InteractiveRebaseSheet::width);
        // The rows are read in the background; before this there is no plan to check or change.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
        settleSheet();
        QCOMPARE(sheet->rows().size(), 5);
        QVERIFY(sheet->list());
        QCOMPARE(sheet->list()->height(), 5 * 34 + 10);
        QCOMPARE(actionTitles(*sheet), (QStringList{QStringLiteral("Ask Agent"), QStringLiteral("*Rebase")}));

        // The first row's picker offers no squash or fixup.
        auto* first = qobject_cast<QComboBox*>(
            sheet->list()->indexWidget(sheet->list()->model()->index(0, 0))->findChild<QComboBox*>());
        QVERIFY(first);
        auto* items = qobject_cast<QStandardItemModel*>(first->model());
        // Entries 2 and 3 are squash and fixup. They are disabled rather than left out, so an
        // entry's position means the same action in any row's picker.
        QVERIFY(!items->item(2)->isEnabled());
        QVERIFY(!items->item(3)->isEnabled());

        // A drag: "four" goes to the top; a squash dragged to the top turns into a pick.
        sheet->setAction(4, Action::squash);
        // The move follows Qt's contract, as a list view's drop expects: the view hears of it, the
        // dragged row's index follows it, and the list is not rebuilt under the drop.
        QAbstractItemModel* plan = sheet->list()->model();
        // Becomes null if the list is destroyed, so the later comparison also shows that the list
        // was not replaced.
        const QPointer<QListView> list = sheet->list();
        // A persistent index is updated by the model when rows move. It follows the dragged row
        // only if the move is announced properly.
        const QPersistentModelIndex dragged = plan->index(4, 0);
        QSignalSpy moved(plan, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(plan, &QAbstractItemModel::modelReset);
        // Qt's destination is the row before which the moved one is inserted. For row 4, both 4
        // and 5 mean its present place, so the model must refuse them and announce nothing.
        QVERIFY(!plan->moveRows({}, 4, 1, {}, 5));
        QVERIFY(!plan->moveRows({}, 4, 1, {}, 4));
        QVERIFY(plan->moveRows({}, 4, 1, {}, 0));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(dragged.row(), 0);
        QCOMPARE(sheet->rows().first().commit.subject, QStringLiteral("five"));
        // The row came up as a squash, but at the top it has nothing to fold into.
        QCOMPARE(sheet->rows().first().action, Action::pick);
        // The row now first offers no squash or fixup, and picks.
        auto* moved0 = sheet->list()->indexWidget(plan->index(0, 0))->findChild<QComboBox*>();
        QVERIFY(!qobject_cast<QStandardItemModel*>(moved0->model())->item(2)->isEnabled());
        QCOMPARE(moved0->currentIndex(), 0);
        // The row that was first has an earlier one now, so its picker must offer squash again.
        auto* second = sheet->list()->indexWidget(plan->index(1, 0))->findChild<QComboBox*>();
        QVERIFY(qobject_cast<QStandardItemModel*>(second->model())->item(2)->isEnabled());
        settleSheet();
        QCOMPARE(sheet->list(), list.data());
        // After the move the order is five, one, two, three, four. So row 1 is "one", row 3
        // squashes "three" into "two", and row 4 drops "four".
        sheet->setAction(1, Action::reword);
        // In its default cleanup of an edited message, git removes lines that begin with "#". The
        // text is checked again after the rebase.
        sheet->setMessage(1, QStringLiteral("One, reworded\n\n# a line git would strip"));
        sheet->setAction(3, Action::squash);
        sheet->setAction(4, Action::drop);
        settleSheet();
        QCOMPARE(factTexts(*sheet),
                 QStringList{QStringLiteral("Dropping a commit takes its changes out of the files.")});
        presented.grab(QStringLiteral("interactive-rebase-sheet"));

        sheet->action(QStringLiteral("Rebase"))->click();
        settleSheet();
        // Off while the rebase runs, so it cannot be started twice.
        QVERIFY(!sheet->action(QStringLiteral("Rebase"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // Newest first: "two" took "three" in; "four" is gone.
        QCOMPARE(stack.subjects(), (QStringList{QStringLiteral("two"), QStringLiteral("One, reworded"),
                                                QStringLiteral("five")}));
        // The squashed "two" is the newest commit, so the reworded one is HEAD~1.
        const QString message = stack.repo.git({QStringLiteral("log"), QStringLiteral("-1"),
                                                QStringLiteral("--format=%B"), QStringLiteral("HEAD~1")});
        QVERIFY(message.contains(QStringLiteral("# a line git would strip")));
        // A dropped commit loses its changes as well as its entry in the log.
        QVERIFY(!stack.repo.exists(QStringLiteral("four.txt")));
        settle(*model);
    }

    // Alt+Up and Alt+Down move the current row as a drag does; rows read as they look, the window's
    // title counts what loaded, and the summary follows a squash that a move turned into a pick.
    void theKeyboardMovesRowsThatReadAsTheyLook() {
        Stack stack;
        auto model = makeViewModel(stack.repo.path(), watchers);
        run(model.start());
        const Commit base = commitAt(stack.repo, stack.base);
        // Set by the factory below while the dialog is being built, because the dialog is what the
        // test gets back. The dialog has no parent widget, so the unique_ptr owns it.
        InteractiveRebaseSheet* sheet = nullptr;
        const std::unique_ptr<QDialog> dialog(sheetDialog(
            nullptr, InteractiveRebaseSheet::width, QStringLiteral("rebase"), [&](SheetDismiss dismiss) {
                return sheet = new InteractiveRebaseSheet(model.get(), base, std::move(dismiss));
            }));
        dialog->show();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
        settleSheet();
        // The title can name the number of commits only after loading, so it is read after the
        // wait.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Interactive rebase of 4 commits on main"));

        // Kept before any move, because the row numbers will soon stand for other commits.
        const QString one = sheet->rows()[0].commit.shortHash();
        const QString two = sheet->rows()[1].commit.shortHash();
        sheet->setAction(1, Action::squash);
        settleSheet();
        QListView* list = sheet->list();
        QCOMPARE(
            accessibleNames(list, QAccessible::ListItem).mid(0, 2),
            (QStringList{QStringLiteral("Pick %1 one").arg(one), QStringLiteral("Squash %1 two").arg(two)}));
        // Only visible labels count, so an old text in a hidden label cannot satisfy the check.
        const auto shows = [&](const QString& text) {
            for (const QLabel* label : sheet->findChildren<QLabel*>())
                if (label->isVisibleTo(sheet) && label->text() == text) return true;
            return false;
        };
        QVERIFY(shows(QStringLiteral("4 commits become 3 commits.")));

        list->setFocus();
        // The shortcut acts on the list's current row, so one has to be chosen; the focus brings
        // the key press to the list.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(sheet->rows()[0].commit.subject, QStringLiteral("two"));
        // "two" was a squash and is now at the top, so it turned into a pick. With four picks
        // nothing folds any more, and the summary goes from 3 commits back to 4.
        QCOMPARE(actions(sheet->rows()), (QList<Action>(4, Action::pick)));
        // The current row moves along with its commit, so pressing the key again moves the same
        // commit.
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(shows(QStringLiteral("4 commits become 4 commits.")));
        // What a listening screen reader reads once the list has told it of the move.
        QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Pick %1 two").arg(two));
        // At the top there is nowhere higher to go; down goes one place at a time.
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(sheet->rows()[0].commit.subject, QStringLiteral("two"));
        // "two" goes from row 0 to row 1 and then to row 2, passing "one" and "three" in turn.
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(subjectsOf(sheet->rows()), (QStringList{QStringLiteral("one"), QStringLiteral("three"),
                                                         QStringLiteral("two"), QStringLiteral("four")}));
        QCOMPARE(list->currentIndex().row(), 2);
        // The same list is still in use after the moves, so focus and current row were not lost to
        // a rebuild.
        QCOMPARE(sheet->list(), list);
        settleSheet();

        for (bool dark : {false, true}) {
            Tokens::forceAppearance(dialog.get(), dark);
            // Lets the change of appearance take effect before the picture is taken.
            QCoreApplication::processEvents();
            QVERIFY(
                saveGrab(*dialog, QStringLiteral("interactive-rebase-keyboard") +
                                      (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        dialog->close();
        settleSheet();
        settle(*model);
    }

    // These commits change the same line of one file, unlike those of Stack, so swapping them must
    // conflict: "second" turns 1 into 2, but directly on the base it finds 0.
    void aConflictStopsTheRebaseAndOpensTheReview() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("f.txt"), "0\n", QStringLiteral("base"));
        repo.commitFile(QStringLiteral("f.txt"), "1\n", QStringLiteral("first"));
        repo.commitFile(QStringLiteral("f.txt"), "2\n", QStringLiteral("second"));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet =
            presented.show(new InteractiveRebaseSheet(model.get(), commitAt(repo, base), presented.dismiss()),
                           InteractiveRebaseSheet::width);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
        // Takes one row from place 1 and puts it at place 0, so "second" is applied before
        // "first".
        sheet->moveRows(1, 1, 0);
        settleSheet();
        sheet->action(QStringLiteral("Rebase"))->click();
        // The sheet closes although the rebase has stopped halfway; the conflict is dealt with in
        // the review, not here.
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QVERIFY(testing::isReviewing(*model));
        // Asks a fresh Repository, so the answer comes from the files on disk and not from the
        // model's state. The rebase must still be open for the user to carry on or give up.
        QVERIFY(Repository(repo.path()).rebaseState());
        // Ends the rebase left open above, so the model settles on a repository with no operation
        // pending.
        repo.git({QStringLiteral("rebase"), QStringLiteral("--abort")});
        settle(*model);
    }

    // The kind of branch sheet decides both the content widget and the width. The rebase needs 620
    // for its rows of pickers and messages, while a cherry-pick makes do with 460.
    void theRouterShowsItWideAndTheCommitSheetNarrow() {
        Stack stack;
        auto model = makeViewModel(stack.repo.path(), watchers);
        run(model.start());
        const Commit base = commitAt(stack.repo, stack.base);
        const BranchSheetView rebase(*model, *HistoryModel::of(*model), BranchSheet::interactiveRebase(base),
                                     {});
        QVERIFY(qobject_cast<InteractiveRebaseSheet*>(rebase.content()));
        QCOMPARE(rebase.width(), 620);
        const BranchSheetView pick(
            *model, *HistoryModel::of(*model),
            BranchSheet::commit(CommitOperation::cherryPick, CommitSelection::one(base)), {});
        QVERIFY(qobject_cast<CommitOperationSheet*>(pick.content()));
        QCOMPARE(pick.width(), 460);
        settleSheet();
        settle(*model);
    }

    void refusesWhatItCannotList() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        // One more than the 200 commits the sheet will list, so the limit is tested at its edge.
        appendCommits(repo, base, 201);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());

        struct Case {
            QString base;
            QString fact;
        };
        const Commit first = commitAt(repo, base);
        const Commit head = commitAt(repo, QStringLiteral("HEAD"));
        // A copy with a hash that this repository does not have, to stand for a commit that is not
        // on the branch.
        Commit elsewhere = first;
        elsewhere.hash = QStringLiteral("0123456789012345678901234567890123456789");
        // Three reasons to refuse: too many commits after the start, none at all, and a start that
        // is not on the branch. Each has its own sentence, with the short hash of the commit that
        // was asked for.
        for (const auto& [commit, fact] :
             {std::pair{first,
                        QStringLiteral("More than 200 commits come after %1. Start from a later commit.")
                            .arg(first.shortHash())},
              std::pair{head, QStringLiteral("%1 is the newest commit on main; nothing comes after it.")
                                  .arg(head.shortHash())},
              std::pair{elsewhere,
                        QStringLiteral("0123456 is not on main, so there is nothing after it to rebase "
                                       "here.")}}) {
            Presented presented;
            auto* sheet = presented.show(new InteractiveRebaseSheet(model.get(), commit, presented.dismiss()),
                                         InteractiveRebaseSheet::width);
            // A refusal counts as loaded too, so waiting here ends even though no rows will
            // appear.
            QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
            settleSheet();
            QCOMPARE(factTexts(*sheet), QStringList{fact});
            // Without a plan there is nothing to run or hand over, so neither Rebase nor Ask Agent
            // is offered.
            QCOMPARE(actionTitles(*sheet), QStringList{});
        }
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(InteractiveRebaseSheetTest)
#include "test_interactive_rebase_sheet.moc"
