/*
 * Follows a model from its making through start() to its end: listing worktrees and branches,
 * watching the folder, reading the review record and doing the first load. Most tests use a
 * repository with a second, linked worktree on the branch feature. The review record is saved to
 * disk before the model is made, because the model reads it in the background from then on and not
 * again on a later start(). Where the order of that read matters, a gate holds the thread pool so
 * that the test decides when it can go on.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/pool_gate.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

class RepositoryModelLifecycleTest : public QObject {
    Q_OBJECT

  private:
    // Shared by all the tests here, so they clear it, compare with an earlier size or look at the
    // last entry.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void startListsWatchesLoadsAndMarksLoaded() {
        Linked linked;
        linked.repo.git({QStringLiteral("branch"), QStringLiteral("topic")});
        auto model = makeModel(linked.repo.path(), watchers);
        LoadCounter loads(*model);
        QSignalSpy loaded(&ChangesState::of(*model), &ChangesState::hasLoadedChanged);
        // Drops what earlier tests recorded, so that the size and index 0 below belong to this
        // start().
        watchers.made.clear();
        run(model->start());

        QCOMPARE(WorktreeState::of(*model).worktrees().size(), 2);
        // The main worktree comes first and the linked one after it.
        QCOMPARE(WorktreeState::of(*model).worktrees()[0].path, linked.repo.path());
        QVERIFY(WorktreeState::of(*model).worktrees()[0].isMain);
        QCOMPARE(WorktreeState::of(*model).worktrees()[1].path, linked.linked);
        QCOMPARE(BranchState::of(*model).defaultBase(), QStringLiteral("main"));
        QCOMPARE(BranchState::of(*model).branches(),
                 (QStringList{QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("topic")}));
        // One watcher covers both the files and git's own folder, so commits and branch changes
        // made elsewhere are seen too.
        QCOMPARE(watchers.made.size(), 1);
        QCOMPARE(watchers.made[0].paths,
                 (QStringList{linked.repo.path(), linked.repo.path() + QStringLiteral("/.git")}));
        QCOMPARE(watchers.made[0].latency, 0.4);
        QCOMPARE(loads.count, 1);
        QVERIFY(ChangesState::of(*model).hasLoaded());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("main"));
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
    }

    void aSecondWindowStartsAgainOnTheSameModel() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        const int madeBefore = watchers.made.size();
        QCOMPARE(watchers.alive, 1);
        // Made between the two starts, so it can only be listed if the second start reads the
        // branches again.
        linked.repo.git({QStringLiteral("branch"), QStringLiteral("later")});
        LoadCounter loads(*model);
        QSignalSpy loaded(&ChangesState::of(*model), &ChangesState::hasLoadedChanged);
        QSignalSpy watcher(model.get(), &RepositoryModel::watcherChanged);
        run(model->start());
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("later")));
        // A second start makes a new watcher and lets go of the old one: one more made, still one
        // alive, and one signal for the swap.
        QCOMPARE(watchers.made.size(), madeBefore + 1);
        QCOMPARE(watchers.alive, 1); // the first watcher was dropped
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(loads.count, 1);
        // The flag was already true and stays so; a signal here would tell views of a first load
        // that isn't one.
        QCOMPARE(loaded.count(), 0);
        QVERIFY(ChangesState::of(*model).hasLoaded());
    }

    void aRemovedLastWorktreeFallsBackToTheFirstListed() {
        Linked linked;
        ReviewRecord record;
        // A path that no worktree has, so the selection can't be restored from it.
        record.lastWorktree = linked.linked + QStringLiteral("-removed");
        ReviewStore(linked.repo.path()).save(record);
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.repo.path());

        // A remembered worktree that is still there is shown.
        record.lastWorktree = linked.linked;
        ReviewStore(linked.repo.path()).save(record);
        // A fresh model is needed, because a model that has started does not read the record
        // again.
        auto again = makeModel(linked.repo.path(), watchers);
        run(again->start());
        QCOMPARE(WorktreeState::of(*again).selectedPath(), linked.linked);
        QCOMPARE(BranchState::of(*again).branch(), QStringLiteral("feature"));
    }

    // The record, however large, is read on the pool: the model is made while the pool is held. The
    // first load's changes are published with the record's notes in and of the record's worktree.
    void theRecordIsReadOffTheWindowsThreadAndInBeforeTheFirstLoad() {
        Linked linked;
        ReviewRecord record;
        record.lastWorktree = linked.linked;
        record.notes = {testNote(linked.linked, QStringLiteral("a.txt"), QStringLiteral("kept"))};
        ReviewStore(linked.repo.path()).save(record);
        std::unique_ptr<RepositoryModel> model;
        {
            // While the gate stands the read can't run, so the model has to be made without
            // waiting for it and its notes are still empty. Leaving the block lets the read go on.
            PoolGate gate;
            model = makeModel(linked.repo.path(), watchers);
            QVERIFY(ReviewState::of(*model).record().notes.isEmpty());
        }
        struct Published {
            QString worktree;
            qsizetype notes;
        };
        QList<Published> published;
        // Takes the selected worktree and the number of notes at the moment of the signal; looking
        // after start() would not show what the first publish was made with.
        connect(&ChangesState::of(*model), &ChangesState::changesAreCurrentChanged, this, [&] {
            published.append(
                {WorktreeState::of(*model).selectedPath(), ReviewState::of(*model).record().notes.size()});
        });
        run(model->start());
        QCOMPARE(bodies(ReviewState::of(*model).record().notes), bodies(record.notes));
        QVERIFY(!published.isEmpty());
        // Had the record come in after the first load, this would be the main worktree, with no
        // notes.
        QCOMPARE(published.first().worktree, linked.linked);
        QCOMPARE(published.first().notes, 1);
        // A second window on the model reads nothing again.
        QSignalSpy recordChanged(&ReviewState::of(*model), &ReviewState::recordChanged);
        run(model->start());
        QCOMPARE(recordChanged.count(), 0);
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.linked);
    }

    // A note added before the record came in is joined with the file's notes, never written over them.
    void aNoteAddedBeforeTheRecordIsReadJoinsTheFilesNotes() {
        Linked linked;
        ReviewRecord record;
        record.notes = {testNote(linked.repo.path(), QStringLiteral("a.txt"), QStringLiteral("on file"))};
        ReviewStore(linked.repo.path()).save(record);
        std::unique_ptr<RepositoryModel> model;
        {
            PoolGate gate;
            model = makeModel(linked.repo.path(), watchers);
            // The draft is saved with the gate still closed, so the note is added while the one on
            // file is not yet known to the model.
            ReviewState::of(*model).setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                                           QStringLiteral("a"), QString(),
                                                           QStringLiteral("added early")});
            model->saveDraftNote();
        }
        // Reading, joining and writing back end on their own time, so the test waits for the
        // saving to finish, for two minutes at most.
        QTRY_VERIFY_WITH_TIMEOUT(!ReviewState::of(*model).isSavingRecord(), 120000);
        run(model->start());
        // Which of the two notes comes first is not part of the rule, so both lists are sorted
        // before they are compared.
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        const QStringList both{QStringLiteral("added early"), QStringLiteral("on file")};
        QCOMPARE(sorted(bodies(ReviewState::of(*model).record().notes)), both);
        // Memory alone is not enough: a save that wrote only the early note would lose the other
        // one on disk.
        QCOMPARE(sorted(bodies(ReviewStore(linked.repo.path()).load().notes)), both);
    }

    void aFolderThatIsNoRepositoryStandsAloneAsTheMainWorktree() {
        QTemporaryDir plain;
        // A temporary folder may be reached through a symbolic link; the resolved path is the one
        // compared below.
        const QString path = QFileInfo(plain.path()).canonicalFilePath();
        ReviewRecord record;
        record.lastWorktree = QStringLiteral("/gone");
        ReviewStore(path).save(record);
        auto model = makeModel(path, watchers);
        run(model->start());
        QCOMPARE(WorktreeState::of(*model).worktrees().size(), 1);
        const Worktree& only = WorktreeState::of(*model).worktrees().first();
        QCOMPARE(only.path, path);
        QVERIFY(only.isMain);
        // The entry stands in for what git can't tell, so it has no head and no branch.
        QVERIFY(!only.head && !only.branch && !only.isLocked && !only.isPrunable);
        QCOMPARE(WorktreeState::of(*model).selectedPath(), path);
        QVERIFY(ChangesState::of(*model).hasLoaded());
        QVERIFY(OperationStatus::of(*model).errorMessage()); // the failed changes read is the one shown
        // Without a .git folder only the folder itself is watched, where a repository has two
        // paths.
        QCOMPARE(watchers.made.last().paths, QStringList{path});
    }

    void aPrunableWorktreeIsNeverListed() {
        Linked linked;
        // Only the folder goes. Git still keeps its entry for the worktree and reports it as
        // prunable.
        QVERIFY(QDir(linked.linked).removeRecursively());
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->reloadWorktrees());
        QCOMPARE(WorktreeState::of(*model).worktrees().size(), 1);
        QCOMPARE(WorktreeState::of(*model).worktrees().first().path, linked.repo.path());
    }

    void aWorktreeOpenedBeforeTheFirstLoadWaitsForIt() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        // The task runs to its first suspension at once and is kept unfinished, so both calls
        // below meet a model whose first load hasn't ended.
        QCoro::Task<> starting = model->start();
        run(model->openWorktree(QStringLiteral("/somewhere/else")));
        // Two requests come in before the load; this one, a listed worktree, is the one that
        // waits, and the selection has not moved yet.
        run(model->openWorktree(linked.linked));
        QCOMPARE(WorktreeState::of(*model).pendingWorktree(), linked.linked);
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.repo.path());
        // The waiting worktree is opened within start(), so when it returns nothing is pending and
        // the branch is the linked one's.
        run(std::move(starting));
        QCOMPARE(WorktreeState::of(*model).pendingWorktree(), std::nullopt);
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.linked);
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("feature"));
    }

    void theWatcherAsksTheModelForARefreshWhileItLives() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // A copy, which is still callable after the watcher and the model are gone.
        const std::function<void()> handler = watchers.made.last().handler;
        LoadCounter loads(*model);
        handler();
        settle(*model);
        QCOMPARE(loads.count, 1);
        // The watcher goes with its model. The handler called after this must find that out itself
        // instead of reaching for a model that is no longer there.
        model.reset();
        QCOMPARE(watchers.alive, 0);
        handler(); // nothing left to refresh
    }

    void theHistoryIsPointedAtTheSelectedWorktree() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->selectWorktree(linked.linked));
        run(model->loadHistory());
        // The history follows the selection in both its path and its repository, while the base
        // stays the repository's main branch.
        QCOMPARE(HistoryModel::of(*model)->worktree(), linked.linked);
        QCOMPARE(HistoryModel::of(*model)->base(), QStringLiteral("main"));
        QVERIFY(HistoryModel::of(*model)->repository());
        QCOMPARE(HistoryModel::of(*model)->repository()->directory(), linked.linked);
    }
};

CORVASK_TEST_MAIN(RepositoryModelLifecycleTest)
#include "test_repository_model_lifecycle.moc"
