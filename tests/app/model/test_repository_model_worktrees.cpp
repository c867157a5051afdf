#include "app/model/branch_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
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
    RecordingWatchers watchers;

  private Q_SLOTS:
    void selectingTheShownWorktreeDoesNothing() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        const int watchersMade = watchers.made.size();
        QSignalSpy record(&model->reviewState(), &ReviewState::recordChanged);
        QSignalSpy changes(&model->worktreeState(), &WorktreeState::changesChanged);
        LoadCounter loads(*model);
        run(model->selectWorktree(linked.repo.path()));
        QCOMPARE(record.count(), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(loads.count, 0);
        QCOMPARE(watchers.made.size(), watchersMade);
        QTRY_VERIFY(!model->reviewState().isSavingRecord());
        QCOMPARE(ReviewStore(linked.repo.path()).load().lastWorktree, std::nullopt);
    }

    void selectingAnotherEmptiesItsFieldsBeforeItsFirstWait() {
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(paths(model->worktreeState().changes()), QStringList{QStringLiteral("a.txt")});
        const Round round{1, QStringLiteral("t"), QStringLiteral("c"), QDateTime::fromSecsSinceEpoch(1),
                          QStringLiteral("x")};
        model->assignRoundView(RoundView::since(round));
        model->reviewState().setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        model->reviewState().setLastDiscard(
            DiscardRecord::lineDiscard(linked.repo.path(), QStringLiteral("a.txt"), QStringLiteral("p")));
        WorktreeStateWriter::setGeneratedFiles(model->worktreeState(), {QStringLiteral("a.txt")});
        HistoryStateWriter::setCommits(model->historyState(),
                                       {CommitSummary{QStringLiteral("abc"), QStringLiteral("s"), {}}});
        model->presentation()->setCollapsedFiles({QStringLiteral("a.txt")});
        model->reviewState().setDraftNote(
            RepositoryModel::DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {}});
        model->reviewState().setCommitMessage(QStringLiteral("kept"));
        model->reviewState().setIsReviewing(true);
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("kept too"));

        QCoro::Task<> selecting = model->selectWorktree(linked.linked);
        QVERIFY(!selecting.isReady());
        QCOMPARE(model->worktreeState().selectedPath(), linked.linked);
        QCOMPARE(model->reviewState().record().lastWorktree, linked.linked);
        QVERIFY(model->reviewState().roundView().isAll());
        QVERIFY(model->reviewState().selection().isEmpty());
        QCOMPARE(model->reviewState().lastDiscard(), std::nullopt);
        QVERIFY(model->worktreeState().changes().isEmpty());
        QVERIFY(model->worktreeState().generatedFiles().isEmpty());
        QVERIFY(model->historyState().commits().isEmpty());
        QVERIFY(model->presentation()->collapsedFiles().isEmpty());
        QVERIFY(!model->worktreeState().changesAreCurrent());
        QCOMPARE(model->reviewState().draftNote(), std::nullopt);
        QCOMPARE(watchers.made.last().paths.first(), linked.linked);
        QCOMPARE(model->reviewState().commitMessage(), QStringLiteral("kept"));
        QVERIFY(model->reviewState().isReviewing());
        QCOMPARE(model->status().notice(), QStringLiteral("kept too"));

        run(std::move(selecting));
        QTRY_VERIFY(!model->reviewState().isSavingRecord());
        QCOMPARE(ReviewStore(linked.repo.path()).load().lastWorktree, linked.linked);
        QVERIFY(model->worktreeState().changesAreCurrent());
        QVERIFY(model->worktreeState().changes().isEmpty()); // the linked worktree has no changes
        QCOMPARE(model->branchState().branch(), QStringLiteral("feature"));
    }

    void openingAWorktreeMadeOutsideListsTheWorktreesAgainOnce() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        const QString outside = linked.beside(QStringLiteral("outside"));
        linked.addWorktree(outside, QStringLiteral("outside"));
        QSignalSpy worktrees(&model->worktreeState(), &WorktreeState::worktreesChanged);
        run(model->openWorktree(outside));
        QCOMPARE(model->worktreeState().selectedPath(), outside);
        QVERIFY(worktrees.count() >= 1);

        // A path that is no worktree is left alone, without a message.
        run(model->openWorktree(QStringLiteral("/no/such/worktree")));
        QCOMPARE(model->worktreeState().selectedPath(), outside);
        QCOMPARE(model->status().errorMessage(), std::nullopt);
    }

    void worktreeForBranchFindsTheFirstCheckout() {
        auto model = makeModel(QStringLiteral("/r"), watchers);
        auto entry = [](const char* path, std::optional<QString> branch) {
            Worktree worktree;
            worktree.path = QString::fromUtf8(path);
            worktree.branch = std::move(branch);
            return worktree;
        };
        WorktreeStateWriter::setWorktrees(model->worktreeState(),
                                          {entry("/r", QStringLiteral("main")), entry("/r-x", std::nullopt),
                                           entry("/r-a", QStringLiteral("dup")),
                                           entry("/r-b", QStringLiteral("dup"))});
        QCOMPARE(model->branchState().worktreeForBranch(QStringLiteral("main"))->path, QStringLiteral("/r"));
        QCOMPARE(model->branchState().worktreeForBranch(QStringLiteral("dup"))->path, QStringLiteral("/r-a"));
        QVERIFY(!model->branchState().worktreeForBranch(QStringLiteral("elsewhere")));
    }

    void scopeIsKeptPerWorktree() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(model->reviewState().scope(), DiffScope::uncommitted);
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("old"));
        model->reviewState().setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        LoadCounter loads(*model);
        QVERIFY(model->worktreeState().changesAreCurrent());
        QCoro::Task<> changing = model->setScope(DiffScope::staged);
        QVERIFY(!model->worktreeState().changesAreCurrent()); // until the load reads the new scope
        run(std::move(changing));
        QVERIFY(model->worktreeState().changesAreCurrent());
        QCOMPARE(model->reviewState().scope(), DiffScope::staged);
        QTRY_VERIFY(!model->reviewState().isSavingRecord());
        QCOMPARE(ReviewStore(linked.repo.path()).load().scopes.value(linked.repo.path()), DiffScope::staged);
        QCOMPARE(model->status().notice(), std::nullopt);
        QVERIFY(model->reviewState().selection().isEmpty());
        QCOMPARE(loads.count, 1);

        // The same scope again still clears, and still refreshes, but the changes stay current.
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("again"));
        QCoro::Task<> again = model->setScope(DiffScope::staged);
        QVERIFY(model->worktreeState().changesAreCurrent());
        run(std::move(again));
        QCOMPARE(model->status().notice(), std::nullopt);
        QCOMPARE(loads.count, 2);

        const CommitSummary commit{QStringLiteral("abc"), QStringLiteral("s"), {}};
        model->assignRoundView(RoundView::sinceCommit(commit));
        QVERIFY(!model->worktreeState().changesAreCurrent());

        run(model->selectWorktree(linked.linked));
        QCOMPARE(model->reviewState().scope(), DiffScope::uncommitted);
    }
};

CORVASK_TEST_MAIN(RepositoryModelWorktreesTest)
#include "test_repository_model_worktrees.moc"
