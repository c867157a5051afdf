/*
 * Runs the model's branch, tag, merge and remote operations on real git repositories, with a local
 * bare repository as origin. A test builds the history with git, starts the model, runs operations
 * to their end, and compares the notice or error with the model's state and with what git itself
 * reports. BranchState, ChangesState, ReviewState and HistoryModel are looked up from the model
 * and carry results from one step to the next, so the steps within a test cannot be reordered
 * freely. Changes made with git directly may stay unknown to the model until it loads again, and
 * some tests rely on that.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/platform/workspace.h"
#include "kit/history/branch_ref.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"
#include "kit/temporary_item.h"
#include "model_fixture.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A repository whose main branch tracks main on a local bare origin.
struct Synced {
    TempRepo repo;
    std::shared_ptr<TempRepo> origin;

    // The commit has to come before the push, which needs a main to send. --set-upstream then
    // makes origin/main the upstream of main.
    Synced() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        origin = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"),
                  QStringLiteral("origin"), QStringLiteral("main")});
    }

    // Gives a short name such as origin/topic. git fails on @{upstream} when a branch has none, so
    // the test that expects no upstream asks for-each-ref instead.
    QString upstreamOf(const QString& branch) const {
        return repo
            .git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                  branch + QStringLiteral("@{upstream}")})
            .trimmed();
    }
};

// A folder that a test makes beside its repository, removed with the guard.
struct Beside {
    QString path;
    // Also runs when a failed check returns from the test early, so the guard is declared before
    // the operation that makes the folder.
    ~Beside() { removeTemporaryItem(path); }
};

// The name includes the remote, as in origin/shared/x. The other fields keep their defaults.
BranchRef remoteRef(const QString& name) {
    BranchRef ref;
    ref.kind = BranchRef::Kind::remote;
    ref.name = name;
    return ref;
}

// main and topic both change a.txt's only line.
void conflictingTopic(TempRepo& repo) {
    // Both commits have the same parent, so neither branch contains the other and a merge has to
    // stop at a.txt. The repository is left on main, ready to merge topic.
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("topic")});
    repo.commitFile(QStringLiteral("a.txt"), "topic\n");
    repo.checkout(QStringLiteral("main"));
    repo.commitFile(QStringLiteral("a.txt"), "main\n");
}

} // namespace

class RepositoryModelBranchesTest : public QObject {
    Q_OBJECT

  private:
    // Outlives the models it is passed to, which are locals of the tests.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // The choice rests on what the model has loaded and not on git's setting at that moment.
    // Before loadHistory() no upstream is known for topic, so the push sets one. Afterwards the
    // model knows origin/topic and pushes plainly, although git's own setting is gone by then.
    void pushingABranchSetsItsUpstreamOnlyWhenTheHistoryListsNone() {
        Synced synced;
        synced.repo.branch(QStringLiteral("topic"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        // Not listed by the branches column yet: pushed with an upstream.
        run(model->pushBranch(QStringLiteral("topic"), QStringLiteral("origin")));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Pushed topic to origin, and it now tracks origin/topic."));
        QCOMPARE(synced.upstreamOf(QStringLiteral("topic")), QStringLiteral("origin/topic"));

        // Listed with its upstream: a plain push.
        run(model->loadHistory());
        // Taken away in git only, after the load, so that a push which set the upstream again
        // would show in the check below.
        synced.repo.git(
            {QStringLiteral("branch"), QStringLiteral("--unset-upstream"), QStringLiteral("topic")});
        run(model->pushBranch(QStringLiteral("topic"), QStringLiteral("origin")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Pushed topic to origin."));
        // The format prints an empty line for a branch without an upstream, so a lone newline
        // means that none was set.
        QCOMPARE(synced.repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(upstream)"),
                                  QStringLiteral("refs/heads/topic")}),
                 QStringLiteral("\n"));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        settle(*model);
    }

    // The order of the steps matters: remoteTags() is absent until the fetch, so the checks for
    // nullopt have to come before it, and each later set builds on the tags that are on origin by
    // then.
    void tagsAreMadePushedAndDeleted() {
        Synced synced;
        const QString head = synced.repo.head();
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        // Lightweight for a blank message; a short target is reported whole.
        QVERIFY(run(model->createTag(QStringLiteral("v1"), head, QStringLiteral("  \n"), false)));
        // The full hash is cut to its first seven characters. The name main, used next, is shorter
        // than that and appears as it is.
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Tagged ") + head.left(7) + QStringLiteral(" as v1."));
        // A lightweight tag points straight at the commit, so git answers "commit". For an
        // annotated tag it would answer "tag".
        QCOMPARE(synced.repo.git({QStringLiteral("cat-file"), QStringLiteral("-t"), QStringLiteral("v1")})
                     .trimmed(),
                 QStringLiteral("commit"));
        QVERIFY(run(model->createTag(QStringLiteral("v0"), QStringLiteral("main"), QString(), false)));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Tagged main as v0."));

        // With push: the push's own notice, and an unloaded remoteTags stays unloaded.
        QVERIFY(run(model->createTag(QStringLiteral("v2"), head, QStringLiteral(" note \n"), true)));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Pushed v2 to origin."));
        QCOMPARE(BranchState::of(*model).remoteTags(), std::nullopt);
        // The message went in as " note \n", so this also checks that the space around it was
        // trimmed.
        QCOMPARE(synced.repo.git({QStringLiteral("tag"), QStringLiteral("-l"),
                                  QStringLiteral("--format=%(contents)"), QStringLiteral("v2")}),
                 QStringLiteral("note\n"));

        // Deleting on origin while remoteTags is absent leaves it absent.
        run(model->deleteTag(QStringLiteral("v2"), true, QString()));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Deleted v2 here and on origin."));
        QCOMPARE(BranchState::of(*model).remoteTags(), std::nullopt);

        // Loaded by a fetch, the set follows pushes and deletions on origin, not local ones.
        run(model->pushTag(QStringLiteral("v1")));
        run(model->fetch());
        // v2 is deleted on origin by now and v0 has not been pushed, so the fetch finds v1 alone.
        QCOMPARE(BranchState::of(*model).remoteTags(), (QSet<QString>{QStringLiteral("v1")}));
        // v0 joins the loaded set through the push itself, with no second fetch.
        run(model->pushTag(QStringLiteral("v0")));
        QCOMPARE(BranchState::of(*model).remoteTags(),
                 (QSet<QString>{QStringLiteral("v0"), QStringLiteral("v1")}));
        // false deletes the tag here only. origin still has v1, so the set keeps it.
        run(model->deleteTag(QStringLiteral("v1"), false, QString()));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Deleted v1."));
        QCOMPARE(BranchState::of(*model).remoteTags(),
                 (QSet<QString>{QStringLiteral("v0"), QStringLiteral("v1")}));
        // true deletes on origin as well, so v0 leaves the set. v1 stays in it, although it is no
        // longer a local tag.
        run(model->deleteTag(QStringLiteral("v0"), true, QString()));
        QCOMPARE(BranchState::of(*model).remoteTags(), (QSet<QString>{QStringLiteral("v1")}));

        // A tag that exists already fails under its label.
        QVERIFY(run(model->createTag(QStringLiteral("v2"), head, QString(), false)));
        // v2 was deleted further up, so the first of these two equal calls can make it and only
        // the second meets an existing tag.
        QVERIFY(!run(model->createTag(QStringLiteral("v2"), head, QString(), false)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Create tag failed")));
        settle(*model);
    }

    void switchingSaysWhetherItStashed() {
        Synced synced;
        synced.repo.branch(QStringLiteral("topic"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        // The flag decides the words, whether or not anything needed stashing.
        run(model->switchBranch(QStringLiteral("topic"), true));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Stashed the changes and switched to topic."));
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("topic"));
        // main and topic are at the same commit, so git could carry this change across. It ends up
        // in the stash because the next call asks for that.
        synced.repo.write(QStringLiteral("a.txt"), "changed\n");
        run(model->switchBranch(QStringLiteral("main"), true));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Stashed the changes and switched to main."));
        // One entry and not two: the first switch asked to stash as well, but there was nothing to
        // put away.
        QCOMPARE(BranchState::of(*model).stashCount(), 1);
        QVERIFY(ChangesState::of(*model).changes().isEmpty());
        run(model->switchBranch(QStringLiteral("topic"), false));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Switched to topic."));

        // Clears "Switched to topic.", so that the empty notice below shows that the failed switch
        // gave none.
        OperationStatus::of(*model).dismissNotice();
        run(model->switchBranch(QStringLiteral("nowhere"), false));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Switch branch failed")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }

    // Goes through the three places for a branch: nowhere makes it without switching, here
    // switches this worktree to it, and worktree checks it out in a new folder. One model serves
    // all the steps, so each starts on the branch that the step before left.
    void creatingAndCheckingOutBranchesByPlace() {
        Synced synced;
        // Taken before the second commit, so start is one behind main. A branch made at the tip of
        // main instead would fail the rev-parse check.
        const QString start = synced.repo.head();
        synced.repo.commitFile(QStringLiteral("b.txt"), "b\n");
        // Puts shared/x on origin without a local branch of that name, so that checking it out
        // later has to make one.
        synced.repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                         QStringLiteral("main:shared/x")});
        synced.repo.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        QVERIFY(run(
            model->createBranch(QStringLiteral("only"), start, RepositoryModel::NewBranchPlace::nowhere)));
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("main"));
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("only")));
        QCOMPARE(synced.repo.git({QStringLiteral("rev-parse"), QStringLiteral("only")}).trimmed(), start);

        // A failure reloads the branches too.
        synced.repo.branch(QStringLiteral("made-outside"));
        // The name is taken since the step before, so git refuses it.
        QVERIFY(!run(
            model->createBranch(QStringLiteral("only"), start, RepositoryModel::NewBranchPlace::nowhere)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Create branch failed")));
        // made-outside came from git directly, after the model had loaded its branches, so it can
        // be listed only if the failed call loaded them again.
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("made-outside")));

        QVERIFY(
            run(model->createBranch(QStringLiteral("here"), start, RepositoryModel::NewBranchPlace::here)));
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("here"));

        // The local branch drops the remote's name, so origin/shared/x becomes shared/x and tracks
        // it. With nowhere, the branch named here stays checked out.
        QVERIFY(run(model->checkOutBranch(remoteRef(QStringLiteral("origin/shared/x")),
                                          RepositoryModel::NewBranchPlace::nowhere)));
        QCOMPARE(synced.upstreamOf(QStringLiteral("shared/x")), QStringLiteral("origin/shared/x"));
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("here"));

        // A new worktree beside the main one, shown at once, with the label of the worktree's creation.
        Beside folder{synced.repo.path() + QStringLiteral("-feature-new")};
        QStringList labels;
        // The slot asks for the current label and writes a hyphen when there is none, so one
        // operation leaves two entries, its start and its end.
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });
        QVERIFY(run(model->createBranch(QStringLiteral("feature/new"), start,
                                        RepositoryModel::NewBranchPlace::worktree)));
        QCOMPARE(labels, (QStringList{QStringLiteral("Create worktree"), QStringLiteral("-")}));
        // The folder is named after the repository's path and the branch, with the slash turned
        // into a hyphen: feature/new gives the ending -feature-new. The model has moved to it
        // without a further call.
        QCOMPARE(testing::selectedWorktree(*model), folder.path);
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("feature/new"));

        // A guard for the folder that the next call would make if it went through, although it is
        // expected to fail.
        Beside tracked{synced.repo.path() + QStringLiteral("-main")};
        synced.repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("shared/x")});
        // origin/main needs a local branch called main, and there is one already, so the creation
        // fails and git's own text has to appear in the error.
        QVERIFY(!run(model->checkOutBranch(remoteRef(QStringLiteral("origin/main")),
                                           RepositoryModel::NewBranchPlace::worktree)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Could not create the worktree: ")));
        QVERIFY(OperationStatus::of(*model).errorMessage()->contains(QStringLiteral("already exists")));
        // The failure leaves the selection on the worktree made before.
        QCOMPARE(testing::selectedWorktree(*model), folder.path);
        settle(*model);
    }

    // The history's scope refers to a branch by name. While it shows other, renaming old must not
    // touch it. Once it shows older, the rename to new must take the scope along, or it would
    // point at a name that no longer exists.
    void renamingMovesTheHistoryOnlyWhenItShowsTheBranch() {
        Synced synced;
        synced.repo.branch(QStringLiteral("old"));
        synced.repo.branch(QStringLiteral("other"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        run(model->loadHistory());
        HistoryModel* history = HistoryModel::of(*model);

        run(history->setScope(HistoryModel::Scope::branch(QStringLiteral("other"))));
        QVERIFY(run(model->renameBranch(QStringLiteral("old"), QStringLiteral("older"))));
        QCOMPARE(history->scope(), HistoryModel::Scope::branch(QStringLiteral("other")));

        run(history->setScope(HistoryModel::Scope::branch(QStringLiteral("older"))));
        QVERIFY(run(model->renameBranch(QStringLiteral("older"), QStringLiteral("new"))));
        QCOMPARE(history->scope(), HistoryModel::Scope::branch(QStringLiteral("new")));
        // Synced makes a single commit, so a count of 1 shows that the history can be read under
        // the new name.
        QCOMPARE(history->commits().size(), 1);
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("new")));
        QVERIFY(!BranchState::of(*model).branches().contains(QStringLiteral("older")));

        // The name other is in use, so git refuses. The scope must stay on new and not move to the
        // name that was asked for.
        QVERIFY(!run(model->renameBranch(QStringLiteral("new"), QStringLiteral("other"))));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Rename branch failed")));
        QCOMPARE(history->scope(), HistoryModel::Scope::branch(QStringLiteral("new")));
        settle(*model);
    }

    void deletingStopsAtTheFirstRefusedBranch() {
        Synced synced;
        for (const char* name : {"a", "b", "c", "d"})
            synced.repo.branch(QString::fromLatin1(name));
        // Gives b a commit that main lacks, so git refuses to delete it without force. a, c and d
        // stay at main's commit and can go.
        synced.repo.checkout(QStringLiteral("b"));
        synced.repo.commitFile(QStringLiteral("b.txt"), "only on b\n");
        // git does not delete a branch that is checked out, so the test leaves b before it starts.
        synced.repo.checkout(QStringLiteral("main"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        run(model->loadHistory());
        // Shows the very branch that is deleted first, so that the history has to find another
        // scope.
        run(HistoryModel::of(*model)->setScope(HistoryModel::Scope::branch(QStringLiteral("a"))));

        // a goes, b is not merged, c is not tried; the history leaves a even so.
        QVERIFY(!run(model->deleteBranches(
            {{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}, {QStringLiteral("c"), {}}}, false)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Delete branches failed")));
        QVERIFY(OperationStatus::of(*model).errorMessage()->contains(QStringLiteral("'b'")));
        QVERIFY(!BranchState::of(*model).branches().contains(QStringLiteral("a")));
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("b")));
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("c")));
        // With a gone the history falls back to head, although the call as a whole has failed.
        QCOMPARE(HistoryModel::of(*model)->scope(), HistoryModel::Scope::head());
        // No notice says that a was deleted: a run that stops partway reports the error only.
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        // A single branch is named in the notice, while several are given as a number, as with the
        // three below.
        QVERIFY(run(model->deleteBranches({{QStringLiteral("c"), {}}}, false)));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Deleted c."));
        synced.repo.branch(QStringLiteral("e"));
        // true forces the deletion, so b goes this time although its commit is not merged.
        QVERIFY(run(model->deleteBranches(
            {{QStringLiteral("b"), {}}, {QStringLiteral("d"), {}}, {QStringLiteral("e"), {}}}, true)));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Deleted 3 branches."));
        // The list holds local and remote-tracking branches alike, so origin/main is left beside
        // main.
        QCOMPARE(BranchState::of(*model).branches(),
                 (QStringList{QStringLiteral("main"), QStringLiteral("origin/main")}));
        settle(*model);
    }

    void mergingByStyle() {
        Synced synced;
        // Each side gets a commit with a file of its own, so the branches diverge but merge
        // without a conflict.
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                         QStringLiteral("topic")});
        synced.repo.commitFile(QStringLiteral("t.txt"), "t\n");
        synced.repo.checkout(QStringLiteral("main"));
        synced.repo.commitFile(QStringLiteral("m.txt"), "m\n");
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        const std::optional<MergePreview> preview = run(model->branchCommits(QStringLiteral("topic")));
        QVERIFY(preview);
        // Only topic's commit counts as incoming. The commit with m.txt is on main alone.
        QCOMPARE(preview->incoming.size(), 1);
        // An unknown branch gives no preview at all, which a caller can tell from a preview
        // without commits.
        QCOMPARE(run(model->branchCommits(QStringLiteral("no-such"))), std::nullopt);

        // Squash: an empty box gets the message; a typed one stays.
        run(model->merge(QStringLiteral("topic"), MergeStyle::squash));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("topic is staged as one change. Read it, then commit."));
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("Squash topic"));
        // A squash leaves its result staged and not committed, so the model turns to the review of
        // uncommitted changes, where the commit is still to be made.
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        QVERIFY(ChangesState::of(*model).hasStagedChanges());
        // Takes the staged result away again. A squash records no merge, so topic still counts as
        // unmerged and can be merged once more.
        synced.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        ReviewState::of(*model).setCommitMessage(QStringLiteral("mine"));
        run(model->merge(QStringLiteral("topic"), MergeStyle::squash));
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("mine"));
        synced.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});

        // Both squashes were reset and left no commit behind, so this is the first merge that
        // enters the history.
        run(model->merge(QStringLiteral("topic"), MergeStyle::noFastForward));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Merged topic into main."));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);

        // A failure that leaves no merge behind shows git's text only.
        OperationStatus::of(*model).dismissNotice();
        // There is no branch of this name, so git fails before it begins a merge, and nothing is
        // left to resolve or abort.
        run(model->merge(QStringLiteral("no-such"), MergeStyle::standard));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Merge failed")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }

    // A stop at conflicts is not reported as an error: the error stays empty and a notice names
    // the next step. The advice differs by style, because a standard merge stays open in git and
    // can be aborted, while a squash leaves no open merge and can only be given up by discarding
    // the changes.
    void mergeStopsAtConflictsSayWhatComesNext() {
        Synced synced;
        conflictingTopic(synced.repo);
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        // The history is shown first, so that the check below proves that the stop brings the
        // review forward.
        WindowPresentation::of(*model)->setShowsHistory(true);

        run(model->merge(QStringLiteral("topic"), MergeStyle::standard));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The merge stopped at conflicts. Resolve them, or ask an agent, "
                                "then commit. Abort Merge puts things back."));
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(ChangesState::of(*model).conflictCount(), 1);
        // The model's operation has ended, even though git still has the merge open.
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        // git refuses a new merge while files are unmerged, so the first one is aborted before the
        // squash is tried.
        synced.repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});

        run(model->merge(QStringLiteral("topic"), MergeStyle::squash));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The squash stopped at conflicts. Resolve them, then commit. "
                                "Discard the changes to give up."));
        // The message is filled in even though the squash stopped, so it is there for the commit
        // that follows the resolving.
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("Squash topic"));
        settle(*model);
    }

    void remoteBranchesPagesAndNames() {
        Synced synced;
        // Makes a branch that exists on origin only. After the fetch it is known here as
        // origin/gone.
        synced.repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                         QStringLiteral("main:gone")});
        synced.repo.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        run(model->deleteRemoteBranch(remoteRef(QStringLiteral("origin/gone"))));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Deleted origin/gone."));
        // Asks the bare repository itself, since a missing origin/gone on this side would not
        // prove that origin lost the branch.
        QCOMPARE(
            synced.origin->git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("gone")}),
            QString());

        model->copyBranchName(QStringLiteral("feature/x"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("feature/x"));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Copied feature/x."));

        QList<QUrl> opened;
        // Addresses go into a list and no browser is started.
        Workspace::useOpener([&opened](const QUrl& url) { opened.append(url); });
        OperationStatus::of(*model).dismissNotice();
        // origin is a folder on this machine at this point, so there is no page to derive from it.
        run(model->openPullRequestPage());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Origin is not on GitHub, so there is no pull request page to open."));
        // Gives origin the SSH form of a GitHub remote; nothing is fetched from it. Its owner and
        // repository name must turn up in the web address, followed by the current branch, main.
        synced.repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                         QStringLiteral("git@github.com:ann/app.git")});
        run(model->openPullRequestPage());
        QCOMPARE(opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://github.com/ann/app/compare/main?expand=1"))}));
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        // The switch was made with git directly, so the model has to load again to learn that no
        // branch is checked out.
        run(model->refresh());
        run(model->openPullRequestPage());
        // The one address is from the call before: with a detached HEAD there is no branch to
        // compare, and no page is opened.
        QCOMPARE(opened.size(), 1);
        // Replaces the function while the list it refers to still exists, so that later code does
        // not call it.
        Workspace::useOpener({});
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(RepositoryModelBranchesTest)
#include "test_repository_model_branches.moc"
