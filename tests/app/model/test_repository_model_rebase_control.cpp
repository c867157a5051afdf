/*
 * Drives a stopped rebase, merge or cherry-pick through a RepositoryModel and checks the notices,
 * the errors and the pending operation that remain. Clash builds two branches that collide in
 * a.txt and starts or resolves the rebase with plain git, outside the model. The model learns of
 * such a step only by its start or by a refresh, so one of them comes before each call that
 * depends on it. A last test needs no repository: it checks the message and the revision range
 * built from a selection of commits.
 */
#include "app/model/branch_state.h"
#include "app/model/commit_selection.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_span.h"
#include "model_fixture.h"
#include "support/isolation.h"

#include <QFile>

using namespace corvask;
using namespace corvask::testing;

namespace {

// topic has two commits on a.txt; main changed a.txt too, so the first replayed commit conflicts.
struct Clash {
    // Ends with topic checked out. Both branches replace the only line of a.txt, one with "topic"
    // and one with "main", so git cannot merge them by itself.
    TempRepo repo;
    QString firstOnTopic;

    Clash() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        firstOnTopic = repo.commitFile(QStringLiteral("a.txt"), "topic\n");
        // Adds a file that main does not have, so this commit replays cleanly once the first one
        // is dealt with.
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("a.txt"), "main\n");
        repo.checkout(QStringLiteral("topic"));
    }

    // Starts the rebase outside the model; it stops at the first commit.
    void startRebase() const {
        try {
            // git exits with an error when the rebase stops at the conflict, and that arrives as a
            // GitError. The stop is what the tests want, so it is swallowed.
            repo.git({QStringLiteral("rebase"), QStringLiteral("main")});
        } catch (const GitError&) {
        }
    }

    void resolve() const {
        // The text differs from both sides, so the replayed commit still has a change to record.
        // Adding the file is what marks the conflict as resolved for git.
        repo.write(QStringLiteral("a.txt"), "both\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    }
};

// Follows the first seven digits of the commit's hash in the notice.
const QString stopTail =
    QStringLiteral(". Resolve it and stage the file, then Continue. Abort Rebase puts the branch back.");

// Fills in only the hash and the subject, which is enough for the messages and ranges checked
// below.
Commit commit(const QString& hash, const QString& subject) {
    Commit made;
    made.hash = hash;
    made.subject = subject;
    return made;
}

} // namespace

class RepositoryModelRebaseControlTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void continuingStopsAgainOrFinishes() {
        Clash clash;
        clash.startRebase();
        // The rebase has already stopped, so the start has to find it pending.
        auto model = makeModel(clash.repo.path(), watchers);
        run(model->start());

        // Still in conflict: git's refusal is not shown, the stop is.
        run(model->continueRebase());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The rebase stopped at a conflict in ") + clash.firstOnTopic.left(7) +
                     stopTail);
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);

        // Resolved, but a stale lock refuses: that is shown, and the stop follows.
        clash.resolve();
        // git creates this file while it writes the index and refuses to go on if it already
        // exists. An empty one is enough, and it must be removed before the last attempt.
        QFile lock(clash.repo.file(QStringLiteral(".git/index.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        run(model->continueRebase());
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Continue rebase failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QVERIFY(OperationStatus::of(*model).notice().value_or(QString()).startsWith(
            QStringLiteral("The rebase stopped at a conflict")));
        QVERIFY(lock.remove());

        OperationStatus::of(*model).dismissErrorMessage();
        // The conflict is resolved and the second commit touches only b.txt, so one more call
        // carries the rebase to its end.
        run(model->continueRebase());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("The rebase finished."));
        QCOMPARE(HistoryState::of(*model).pendingOperation(), std::nullopt);
        // HEAD is detached while a rebase is under way, so this shows that git put the branch back
        // and that the model read it again.
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("topic"));
        settle(*model);
    }

    void skippingAndAbandoning() {
        Clash clash;
        clash.startRebase();
        auto model = makeModel(clash.repo.path(), watchers);
        run(model->start());
        // The skipped commit is the one that changed a.txt, so main's text stays there, while
        // b.txt still arrives with the second commit.
        run(model->skipRebaseCommit());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The rebase finished without the skipped commit."));
        QCOMPARE(clash.repo.read(QStringLiteral("a.txt")), QByteArray("main\n"));
        QVERIFY(clash.repo.exists(QStringLiteral("b.txt")));

        // Nothing pending: nothing at all.
        QStringList labels;
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });
        OperationStatus::of(*model).dismissNotice();
        // The rebase is over, so the call must return before it sets a label. The notice was
        // dismissed first so that a new one would show.
        run(model->abortOperation());
        QVERIFY(labels.isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        // Puts topic back on its original first commit, which still collides with main, so the
        // same conflict can be produced again.
        clash.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                        clash.firstOnTopic});
        clash.startRebase();
        run(model->refresh());
        run(model->abortOperation());
        // Only the first entry is the label, since the clearing at the end appends "-".
        QCOMPARE(labels.first(), QStringLiteral("Abort rebase"));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The rebase was abandoned. topic is as it was before."));

        // A merge and a cherry-pick, each by its own words.
        clash.repo.checkout(QStringLiteral("main"));
        // The abort left topic on its own commit, so merging it into main meets the same conflict
        // in a.txt and git fails as expected.
        try {
            clash.repo.git({QStringLiteral("merge"), QStringLiteral("topic")});
        } catch (const GitError&) {
        }
        run(model->refresh());
        run(model->abortOperation());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The merge was abandoned. The branch is as it was before."));
        try {
            clash.repo.git({QStringLiteral("cherry-pick"), clash.firstOnTopic});
        } catch (const GitError&) {
        }
        run(model->refresh());
        // Emptied because the list still holds the labels of the rebase and the merge, and first()
        // must give the one of the cherry-pick.
        labels.clear();
        run(model->abortOperation());
        QCOMPARE(labels.first(), QStringLiteral("Abort Cherry-pick"));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The cherry-pick was abandoned. The branch is as it was before."));
        QCOMPARE(HistoryState::of(*model).pendingOperation(), std::nullopt);

        // On a detached HEAD the abort says "The branch".
        clash.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                        QStringLiteral("topic")});
        // With no branch checked out there is no name to put into the notice, unlike the earlier
        // abort, which named topic.
        clash.startRebase();
        run(model->refresh());
        run(model->abortOperation());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The rebase was abandoned. The branch is as it was before."));
        settle(*model);
    }

    void combinedMessages() {
        const Commit a = commit(QStringLiteral("aaaaaaa111"), QStringLiteral("First"));
        const Commit b = commit(QStringLiteral("bbbbbbb222"), QStringLiteral("Second"));
        const Commit base = commit(QStringLiteral("0000000333"), QStringLiteral("Base"));
        // The commits are listed in the order given, here the newest first, with seven digits of
        // each hash. The base is neither listed nor counted.
        QCOMPARE(RepositoryModel::commitOperationMessage(CommitOperation::revert,
                                                         CommitSelection::range(base, b, {b, a})),
                 QStringLiteral("Revert 2 commits\n\n- bbbbbbb Second\n- aaaaaaa First\n"));
        QCOMPARE(
            RepositoryModel::commitOperationMessage(CommitOperation::cherryPick, CommitSelection::one(a)),
            QStringLiteral("Cherry-pick aaaaaaa\n\n- aaaaaaa First\n"));
        // A range that holds one commit is still titled by its count, "1 commit", while the single
        // selection above is titled by its hash.
        QCOMPARE(RepositoryModel::commitOperationMessage(CommitOperation::cherryPick,
                                                         CommitSelection::range(base, a, {a})),
                 QStringLiteral("Cherry-pick 1 commit\n\n- aaaaaaa First\n"));
        // A single commit is passed to git as its full hash. A range becomes base..tip, which git
        // reads as everything after the base, in keeping with the count that leaves it out.
        QCOMPARE(CommitSelection::one(a).span().revisions, QStringList{a.hash});
        QCOMPARE(CommitSelection::range(base, b, {b, a}).span().revisions,
                 QStringList{base.hash + QStringLiteral("..") + b.hash});
    }
};

CORVASK_TEST_MAIN(RepositoryModelRebaseControlTest)
#include "test_repository_model_rebase_control.moc"
