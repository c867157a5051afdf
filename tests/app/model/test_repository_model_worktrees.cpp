/*
 * Checks what a repository model clears, keeps, reloads and saves when another worktree or diff
 * scope is chosen. Most tests build a temporary repository with a linked worktree, start the
 * model, put values into its state objects, then call the coroutine under test. Some hold the
 * returned task and look at the state before running it, so they see what changed ahead of the
 * first suspension as well as the end result. What must outlive the program is read back through a
 * fresh ReviewStore, once the model has stopped saving.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/history_state_writer.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"
#include "support/worktree_state_writer.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

class RepositoryModelWorktreesTest : public QObject {
    Q_OBJECT

  private:
    // The test slots run on one object and share this recorder, so it can still hold watchers made
    // by earlier tests. Checks therefore compare with a count taken beforehand or look at the last
    // entry, not at an absolute number.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void selectingTheShownWorktreeDoesNothing() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // The count, the spies and the load counter are taken after start(), so what starting
        // itself causes is not held against selectWorktree().
        const int watchersMade = watchers.made.size();
        QSignalSpy record(&ReviewState::of(*model), &ReviewState::recordChanged);
        QSignalSpy changes(&ChangesState::of(*model), &ChangesState::changesChanged);
        LoadCounter loads(*model);
        run(model->selectWorktree(linked.repo.path()));
        QCOMPARE(record.count(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(loads.count, 0);
        QCOMPARE(watchers.made.size(), watchersMade);
        // A save runs in the background, so the file is read only after it has ended. Reading
        // sooner could miss a wrongly written lastWorktree and let the test pass.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(linked.repo.path()).load().lastWorktree, std::nullopt);
    }

    // The task starts running at the call and returns at its first suspension. The checks that
    // follow run without a turn of the event loop, so they see exactly what a view would be shown
    // while the new worktree is still loading: nothing left over from the old one.
    void selectingAnotherEmptiesItsFieldsBeforeItsFirstWait() {
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(paths(ChangesState::of(*model).changes()), QStringList{QStringLiteral("a.txt")});
        // Each field gets a value other than its empty one first, since a check for emptiness
        // proves nothing about a field that was empty already.
        const Round round{1, QStringLiteral("t"), QStringLiteral("c"), QDateTime::fromSecsSinceEpoch(1),
                          QStringLiteral("x")};
        model->assignRoundView(RoundView::since(round));
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        ReviewState::of(*model).setLastDiscard(
            DiscardRecord::lineDiscard(linked.repo.path(), QStringLiteral("a.txt"), QStringLiteral("p")));
        ChangesStateWriter::setGeneratedFiles(ChangesState::of(*model), {QStringLiteral("a.txt")});
        HistoryStateWriter::setCommits(HistoryState::of(*model),
                                       {CommitSummary{QStringLiteral("abc"), QStringLiteral("s"), {}}});
        WindowPresentation::of(*model)->setCollapsedFiles({QStringLiteral("a.txt")});
        ReviewState::of(*model).setDraftNote(
            RepositoryModel::DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {}});
        // The commit message, the reviewing flag and the notice are set as the counterpart: these
        // three must survive the change of worktree.
        ReviewState::of(*model).setCommitMessage(QStringLiteral("kept"));
        ReviewState::of(*model).setIsReviewing(true);
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("kept too"));

        QCoro::Task<> selecting = model->selectWorktree(linked.linked);
        // The task must still be suspended here. Had it finished, the checks below would describe
        // the loaded state and not the one before the first wait.
        QVERIFY(!selecting.isReady());
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.linked);
        QCOMPARE(ReviewState::of(*model).record().lastWorktree, linked.linked);
        QVERIFY(ReviewState::of(*model).roundView().isAll());
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        QCOMPARE(ReviewState::of(*model).lastDiscard(), std::nullopt);
        QVERIFY(ChangesState::of(*model).changes().isEmpty());
        QVERIFY(ChangesState::of(*model).generatedFiles().isEmpty());
        QVERIFY(HistoryState::of(*model).commits().isEmpty());
        QVERIFY(WindowPresentation::of(*model)->collapsedFiles().isEmpty());
        // An empty list of changes could also mean a worktree without changes. This flag tells the
        // two apart: the list is empty and not current now, and empty and current once the task
        // has run.
        QVERIFY(!ChangesState::of(*model).changesAreCurrent());
        QCOMPARE(ReviewState::of(*model).draftNote(), std::nullopt);
        QCOMPARE(watchers.made.last().paths.first(), linked.linked);
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("kept"));
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("kept too"));

        run(std::move(selecting));
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // The store is opened with the main repository's path although the linked worktree is
        // selected: the choice is kept in the repository's record, where the next start finds it.
        QCOMPARE(ReviewStore(linked.repo.path()).load().lastWorktree, linked.linked);
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        QVERIFY(ChangesState::of(*model).changes().isEmpty()); // the linked worktree has no changes
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("feature"));
    }

    void openingAWorktreeMadeOutsideListsTheWorktreesAgainOnce() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // The worktree is added after start(), behind the model's back, so the list the model read
        // at its start cannot hold it. openWorktree() has to read the list again before it can
        // select the path.
        const QString outside = linked.beside(QStringLiteral("outside"));
        linked.addWorktree(outside, QStringLiteral("outside"));
        QSignalSpy worktrees(&WorktreeState::of(*model), &WorktreeState::worktreesChanged);
        run(model->openWorktree(outside));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), outside);
        QVERIFY(worktrees.count() >= 1);

        // A path that is no worktree is left alone, without a message.
        run(model->openWorktree(QStringLiteral("/no/such/worktree")));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), outside);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
    }

    void worktreeForBranchFindsTheFirstCheckout() {
        // The model is never started and /r need not exist: the worktree list is written straight
        // into the state, and the lookup works on that list alone.
        auto model = makeModel(QStringLiteral("/r"), watchers);
        auto entry = [](const char* path, std::optional<QString> branch) {
            Worktree worktree;
            worktree.path = QString::fromUtf8(path);
            worktree.branch = std::move(branch);
            return worktree;
        };
        // The second entry has no branch and must match no name. Two entries share "dup", so the
        // order of the list decides: /r-a stands before /r-b and is the one returned.
        WorktreeStateWriter::setWorktrees(WorktreeState::of(*model),
                                          {entry("/r", QStringLiteral("main")), entry("/r-x", std::nullopt),
                                           entry("/r-a", QStringLiteral("dup")),
                                           entry("/r-b", QStringLiteral("dup"))});
        QCOMPARE(BranchState::of(*model).worktreeForBranch(QStringLiteral("main"))->path,
                 QStringLiteral("/r"));
        QCOMPARE(BranchState::of(*model).worktreeForBranch(QStringLiteral("dup"))->path,
                 QStringLiteral("/r-a"));
        QVERIFY(!BranchState::of(*model).worktreeForBranch(QStringLiteral("elsewhere")));
    }

    void scopeIsKeptPerWorktree() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("old"));
        // A selection points at lines of the shown diff, which another scope replaces, so
        // setScope() has to drop it along with the old notice.
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        LoadCounter loads(*model);
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        QCoro::Task<> changing = model->setScope(DiffScope::staged);
        QVERIFY(!ChangesState::of(*model).changesAreCurrent()); // until the load reads the new scope
        run(std::move(changing));
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::staged);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // Scopes are saved in a map keyed by worktree path, here that of the main worktree. This
        // is what lets the linked one keep a scope of its own at the end of the test.
        QCOMPARE(ReviewStore(linked.repo.path()).load().scopes.value(linked.repo.path()), DiffScope::staged);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        QCOMPARE(loads.count, 1);

        // The same scope again still clears, and still refreshes, but the changes stay current.
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("again"));
        QCoro::Task<> again = model->setScope(DiffScope::staged);
        // Checked before the task is run: the changes in hand were read for this same scope, so
        // they stay valid while the refresh is under way. The load count still goes from 1 to 2.
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        run(std::move(again));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(loads.count, 2);

        const CommitSummary commit{QStringLiteral("abc"), QStringLiteral("s"), {}};
        // A new round view alone makes the changes out of date, without any load having run,
        // because they were read for the previous view.
        model->assignRoundView(RoundView::sinceCommit(commit));
        QVERIFY(!ChangesState::of(*model).changesAreCurrent());

        // The linked worktree has no saved scope, so it falls back to uncommitted and does not
        // take over staged from the main one.
        run(model->selectWorktree(linked.linked));
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
    }
};

CORVASK_TEST_MAIN(RepositoryModelWorktreesTest)
#include "test_repository_model_worktrees.moc"
