/*
 * Runs cherry-picks and reverts of one commit or a range through the repository model, and checks
 * the commits, notices, errors and view changes that follow. The tests start from Topic, a
 * repository with a short branch whose commits do not touch each other's files, so a conflict
 * arises only where a test adds its own. runCommitOperation does the work, and the outcome is read
 * from OperationStatus, ReviewState, ChangesState and WindowPresentation as well as from git.
 * Across the tests one distinction matters: an operation that stops for the user leads to the
 * review, while one that git refuses leaves the view alone.
 */
#include "app/model/changes_state.h"
#include "app/model/commit_selection.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "kit/history/commit.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/log_scope.h"
#include "model_fixture.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// main has a.txt; topic adds t1.txt, t2.txt and t3.txt, one commit each.
struct Topic {
    TempRepo repo;
    Commit t1, t2, t3;

    // Leaves topic checked out. Tests that want to work on main must switch first, and must do so
    // before the model starts.
    Topic() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        t1 = commitAt(repo, repo.commitFile(QStringLiteral("t1.txt"), "1\n", QStringLiteral("t1")));
        t2 = commitAt(repo, repo.commitFile(QStringLiteral("t2.txt"), "2\n", QStringLiteral("t2")));
        t3 = commitAt(repo, repo.commitFile(QStringLiteral("t3.txt"), "3\n", QStringLiteral("t3")));
    }

    // t2 sits in the middle of the branch, so neither the tip nor the first commit of topic can be
    // taken for it by mistake.
    CommitSelection one() const { return CommitSelection::one(t2); }
    // The commits after t1 up to t3.
    CommitSelection range() const { return CommitSelection::range(t1, t3, {t2, t3}); }

    // Counts all commits reachable from the revision, not only those of the branch: 1 on main and
    // 4 on topic.
    int count(const QString& revision = QStringLiteral("HEAD")) const {
        return repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), revision}).trimmed().toInt();
    }
    // Trimmed, so the rows can give messages without the newlines at the end of git's output.
    QString lastMessage() const {
        return repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")})
            .trimmed();
    }
};

// Becomes the last two arguments of runCommitOperation: combined gives true and true, separately
// gives true and false, uncommitted gives false and false.
enum class Landing { combined, separately, uncommitted };

} // namespace

class RepositoryModelCommitOperationsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // %1 is t2's short hash, %2 t3's, %3 the hash of t2 in full.
    void landings_data() {
        QTest::addColumn<CommitOperation>("operation");
        QTest::addColumn<bool>("range");
        QTest::addColumn<Landing>("landing");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("newCommits");
        QTest::addColumn<QString>("message"); // of the last commit, when one was made
        QTest::addColumn<bool>("reviews");
        // Plain literals work in the rows below because QTest turns a const char* into a QString,
        // which is what the notice and message columns hold.
        const auto pick = CommitOperation::cherryPick;
        QTest::newRow("one, each") << pick << false << Landing::separately << "Cherry-picked %1 onto main."
                                   << 1 << "t2\n\n(cherry picked from commit %3)" << false;
        // A combined landing writes a message of its own even for one commit, with the commit as
        // the only list entry, where a separate one keeps the original text and adds its source.
        QTest::newRow("one, combined") << pick << false << Landing::combined << "Cherry-picked %1 onto main."
                                       << 1 << "Cherry-pick %1\n\n- %1 t2" << false;
        // Nothing is left in progress, so the plain notice comes first.
        QTest::newRow("one, uncommitted")
            << pick << false << Landing::uncommitted << "Cherry-picked %1 onto main." << 0 << "" << false;
        // The range is picked oldest first, t2 and then t3, so the last message is t3's. %4 stands
        // for t3's full hash.
        QTest::newRow("range, each") << pick << true << Landing::separately
                                     << "Cherry-picked 2 commits onto main." << 2
                                     << "t3\n\n(cherry picked from commit %4)" << false;
        // Two commits become one, and the list names them in the order they were made.
        QTest::newRow("range, combined")
            << pick << true << Landing::combined << "Cherry-picked 2 commits onto main." << 1
            << "Cherry-pick 2 commits\n\n- %1 t2\n- %2 t3" << false;
        // With no new commit there is no message to compare, so the empty text is never looked at.
        QTest::newRow("range, uncommitted") << pick << true << Landing::uncommitted
                                            << "Cherry-picked 2 commits onto main." << 0 << "" << false;
        // Reverts on topic itself; git leaves an uncommitted revert in progress.
        QTest::newRow("revert one, uncommitted")
            << CommitOperation::revert << false << Landing::uncommitted
            << "The revert of %1 is staged. Read it, then commit, or Abort Revert to put the branch back."
            << 0 << "" << true;
        // A range is reverted newest first, t3 and then t2, so the last commit made is the revert
        // of t2, and %3 is filled in rather than %4.
        QTest::newRow("revert range, each")
            << CommitOperation::revert << true << Landing::separately << "Reverted 2 commits on topic." << 2
            << "Revert \"t2\"\n\nThis reverts commit %3." << false;
    }
    void landings() {
        QFETCH(CommitOperation, operation);
        QFETCH(bool, range);
        QFETCH(Landing, landing);
        QFETCH(QString, notice);
        QFETCH(int, newCommits);
        QFETCH(QString, message);
        QFETCH(bool, reviews);
        Topic topic;
        // The picks need a branch that lacks the commits. Reverts stay on topic, which has them,
        // and that is why their notice names topic.
        if (operation == CommitOperation::cherryPick) topic.repo.checkout(QStringLiteral("main"));
        // Takes the text by value, as replace changes the string in place. The steps can run one
        // after another because a hash has no percent sign, so an inserted value is never replaced
        // again.
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("%1"), topic.t2.shortHash())
                .replace(QStringLiteral("%2"), topic.t3.shortHash())
                .replace(QStringLiteral("%3"), topic.t2.hash)
                .replace(QStringLiteral("%4"), topic.t3.hash);
        };
        // Taken after the checkout, because the two branches start from different counts. A range
        // picked separately onto main goes from 1 to 3, a range reverted on topic from 4 to 6;
        // both give 2.
        const int before = topic.count();
        auto model = makeModel(topic.repo.path(), watchers);
        run(model->start());
        WindowPresentation::of(*model)->setShowsHistory(true);

        // Must exist before the operation starts, or its label would be missed. Exactly one label
        // is expected, even for a range that makes several commits.
        OperationLabels labels(*model);
        run(model->runCommitOperation(operation, range ? topic.range() : topic.one(),
                                      landing != Landing::uncommitted, landing == Landing::combined));
        QCOMPARE(labels.shown, QStringList{CommitOperations::label(operation)});
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), fill(notice));
        QCOMPARE(topic.count() - before, newCommits);
        if (newCommits > 0) QCOMPARE(topic.lastMessage(), fill(message));
        // No commit was made, so the staged diff is the only trace that the operation did
        // anything.
        if (landing == Landing::uncommitted)
            QVERIFY(!topic.repo.git({"diff", "--cached", "--name-only"}).isEmpty());
        QCOMPARE(ReviewState::of(*model).isReviewing(), reviews);
        // History closes exactly when the review opens. Of the rows here, only the uncommitted
        // revert of one commit does this, since git still has it in progress.
        QCOMPARE(WindowPresentation::of(*model)->showsHistory(), !reviews);
        if (reviews) QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        settle(*model);
    }

    void aCombinedRevertOnADetachedHead() {
        Topic topic;
        topic.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        auto model = makeModel(topic.repo.path(), watchers);
        run(model->start());
        // With no branch to name, the notice says HEAD. The range begins after t1, so t2.txt and
        // t3.txt go and t1.txt stays.
        run(model->runCommitOperation(CommitOperation::revert, topic.range(), true, true));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Reverted 2 commits on HEAD."));
        // Only the heading and the start of the list are compared, so this test does not fix the
        // order of the entries.
        QVERIFY(topic.lastMessage().startsWith(QStringLiteral("Revert 2 commits\n\n- ")));
        QVERIFY(!topic.repo.exists(QStringLiteral("t2.txt")) && !topic.repo.exists(QStringLiteral("t3.txt")));
        QVERIFY(topic.repo.exists(QStringLiteral("t1.txt")));
        settle(*model);
    }

    void aRevertOfAMergeCommitKeepsItsFirstParent() {
        Topic topic;
        topic.repo.checkout(QStringLiteral("main"));
        // main has not moved since topic branched off, so a plain merge would only fast-forward.
        // The --no-ff option forces the merge commit that this test needs.
        topic.repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                        QStringLiteral("-m"), QStringLiteral("merge topic"), QStringLiteral("topic")});
        const Commit merge = commitAt(topic.repo, QStringLiteral("HEAD"));
        QVERIFY(merge.isMerge());
        auto model = makeModel(topic.repo.path(), watchers);
        run(model->start());
        // Git cannot revert a merge without being told which parent to go back to. With the first
        // parent, main's side, the three files from topic disappear and a.txt stays.
        run(model->runCommitOperation(CommitOperation::revert, CommitSelection::one(merge), true, false));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Reverted ") + merge.shortHash() + QStringLiteral(" on main."));
        for (const char* added : {"t1.txt", "t2.txt", "t3.txt"})
            QVERIFY(!topic.repo.exists(QString::fromLatin1(added)));
        QVERIFY(topic.repo.exists(QStringLiteral("a.txt")));
        settle(*model);
    }

    void aConflictingCherryPickOpensTheReview() {
        Topic topic;
        topic.repo.checkout(QStringLiteral("main"));
        // t2 adds a file of the same name with other content, so picking it onto main has to
        // conflict.
        topic.repo.commitFile(QStringLiteral("t2.txt"), "main's own\n");
        auto model = makeModel(topic.repo.path(), watchers);
        run(model->start());

        // The preview sees the conflict coming and changes nothing.
        const std::optional<CommitOperationPreview> preview =
            run(model->commitOperationPreview(CommitOperation::cherryPick, topic.one()));
        QVERIFY(preview);
        // The clash is found ahead of time, and no operation shows as running afterwards.
        QCOMPARE(preview->conflicts, QStringList{QStringLiteral("t2.txt")});
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);

        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->runCommitOperation(CommitOperation::cherryPick, topic.one(), true, false));
        // Stopping at conflicts is not reported as a failure: the error stays empty and the notice
        // tells how to go on or back.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The cherry-pick stopped at conflicts. Resolve them, or ask an "
                                "agent, then commit. Abort Cherry-pick puts the branch back."));
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(ChangesState::of(*model).conflictCount(), 1);

        // A second run fails while the first is pending: git's text, and the review stays as it was.
        ReviewState::of(*model).setIsReviewing(false);
        // The review was closed and the notice is dismissed, so what is checked next can only come
        // from the second run.
        OperationStatus::of(*model).dismissNotice();
        run(model->runCommitOperation(CommitOperation::revert, topic.range(), true, false));
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Revert failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        // The conflicts of the first pick are still there, but this run did not cause them.
        // Conflicts being present is therefore not enough to open the review.
        QVERIFY(!ReviewState::of(*model).isReviewing());
        settle(*model);
    }

    void aFailureWhileAMergeIsPendingOpensNothing() {
        Topic topic;
        topic.repo.checkout(QStringLiteral("main"));
        topic.repo.commitFile(QStringLiteral("t1.txt"), "main's own\n");
        // The merge clashes on t1.txt, and git ending with a failure arrives as GitError. It is
        // caught because the unfinished merge is the starting point wanted here; other exceptions
        // still end the test.
        try {
            topic.repo.git({QStringLiteral("merge"), QStringLiteral("topic")});
        } catch (const GitError&) {
        }
        auto model = makeModel(topic.repo.path(), watchers);
        run(model->start());
        WindowPresentation::of(*model)->setShowsHistory(true);
        // Git refuses the pick while the merge has unresolved files. Those conflicts belong to the
        // merge, so history stays open and no review starts.
        run(model->runCommitOperation(CommitOperation::cherryPick, topic.one(), true, true));
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Cherry-pick failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(WindowPresentation::of(*model)->showsHistory());
        QVERIFY(!ReviewState::of(*model).isReviewing());

        // A preview that git cannot make is silently absent.
        Commit gone = topic.t2;
        // Well formed as a hash, but no commit in this repository has it, so git fails when the
        // preview is made.
        gone.hash = QString(40, QLatin1Char('f'));
        QCOMPARE(run(model->commitOperationPreview(CommitOperation::revert, CommitSelection::one(gone))),
                 std::nullopt);
        // The error of the earlier pick is still shown, so the failed preview neither replaced nor
        // cleared it.
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Cherry-pick failed")));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelCommitOperationsTest)
#include "test_repository_model_commit_operations.moc"
