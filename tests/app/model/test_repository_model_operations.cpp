/*
 * Runs git operations through a RepositoryModel and checks what its state objects announce: the
 * label of the running operation, the reload of the changes, the error text and the notice.
 * SignalLog turns those signals into strings so that their order can be compared as one list. Two
 * small coroutines play the callers, one setting a notice after a success, the other passing
 * several branch deletions as steps. Most tests work on a temporary repository that is filled
 * before the model starts. Where only the wording or the signal count matters, the model is not
 * started and the writers put its state in place directly.
 */
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "kit/history/patch_application.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/history_state_writer.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"
#include "support/worktree_state_writer.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The model's operation signals in the order they came, with the values they announced.
class SignalLog {
  public:
    // The connections belong to the model, but their lambdas write into this log through its
    // address. The log must therefore stay where it was built, and the model must announce nothing
    // after it is gone.
    explicit SignalLog(RepositoryModel& model) {
        QObject::connect(
            &OperationStatus::of(model), &OperationStatus::operationChanged, &model, [this, &model] {
                // A cleared label is logged as "operation -", so the end of an operation is an
                // entry of its own and its place among the others can be checked.
                entries.append(QStringLiteral("operation ") +
                               OperationStatus::of(model).operation().value_or(QStringLiteral("-")));
            });
        QObject::connect(&ChangesState::of(model), &ChangesState::isLoadingChanged, &model, [this, &model] {
            entries.append(ChangesState::of(model).isLoading() ? QStringLiteral("load")
                                                               : QStringLiteral("loaded"));
        });
        QObject::connect(&OperationStatus::of(model), &OperationStatus::errorMessageChanged, &model,
                         [this] { entries.append(QStringLiteral("error")); });
        QObject::connect(&OperationStatus::of(model), &OperationStatus::noticeChanged, &model,
                         [this] { entries.append(QStringLiteral("notice")); });
    }
    QStringList entries;
};

// An operation that reports success with a notice, as every operation's caller does.
QCoro::Task<> operationWithNotice(RepositoryModel* model, QString label,
                                  std::function<void(const Repository&)> call, QString notice) {
    // The arguments are taken by value because a coroutine keeps its own copies across a
    // suspension. The notice is set only when the task yields true, and only after the operation
    // has ended, so a failure leaves an earlier notice in place.
    QCoro::Task<bool> running = model->runOperation(std::move(label), std::move(call));
    if (co_await running) OperationStatusWriter::setNotice(OperationStatus::of(*model), notice);
}

// Awaits the deletion and drops its result, so a test has to look at the error message and at the
// branches that are left.
QCoro::Task<> deleteBranches(RepositoryModel* model, QStringList names) {
    QCoro::Task<bool> running =
        model->runOperationSteps(QString::fromUtf8("Delete branches"), [model, names](Repository repository) {
            QList<PinnedBranch> branches;
            // Each branch gets its name and an empty second value. With false as the last argument
            // below, git's refusal of an unmerged branch stands, which the test with branch b
            // relies on.
            for (const QString& name : names)
                branches.append({name, {}});
            return model->deleteEachBranch(std::move(repository), branches, false);
        });
    co_await running;
}

} // namespace

class RepositoryModelOperationsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Lets three operations fail in three ways. Each must yield false, set its own message, leave
    // the earlier notice alone and clear the label.
    void eachFailureHasItsText() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Outside the worktree, so that nothing is left untracked there.
        QTemporaryDir outside;
        const QString patch = outside.filePath(QStringLiteral("bad.patch"));
        QFile file(patch);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The patch changes missing.txt, which the repository does not have, so it cannot apply
        // whatever the state of a.txt.
        file.write("--- a/missing.txt\n+++ b/missing.txt\n@@ -1 +1 @@\n-x\n+y\n");
        file.close();
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        // The table holds only how each message starts, because in the first two cases git's own
        // words follow, and they can differ between installations.
        const struct {
            const char* name;
            QString label;
            std::function<void(const Repository&)> call;
            QString expectedStart;
        } cases[] = {
            {"an error that is not git's", QStringLiteral("Apply patch"),
             [patch](const Repository& repository) { repository.applyPatch(patch); },
             QStringLiteral("Apply patch failed: The diff did not apply, so nothing changed. git said: ")},
            {"a git failure the program knows", QStringLiteral("Commit"),
             [](const Repository& repository) { repository.commit(QStringLiteral("m"), false); },
             QStringLiteral("Commit failed. There is nothing to commit.\n\ngit said: ")},
            {"a silent git failure", QStringLiteral("Reset"),
             [](const Repository& repository) {
                 // With --verify and --quiet, rev-parse prints nothing for an unknown name and
                 // exits with 1. The message then has only the command and the exit code to show.
                 repository.git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                     QStringLiteral("--quiet"), QStringLiteral("no-such-commit")});
             },
             QStringLiteral("Reset failed: git rev-parse failed (1)")},
        };
        for (const auto& each : cases) {
            OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("earlier notice"));
            QVERIFY2(!run(model->runOperation(each.label, each.call)), each.name);
            const QString message = OperationStatus::of(*model).errorMessage().value_or(QString());
            QVERIFY2(message.startsWith(each.expectedStart), qPrintable(message));
            QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("earlier notice"));
            QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        }
        // The loop compares beginnings only. This compares the whole text of the last case, which
        // proves that no "git said" part follows when git was silent, and that the last failure
        // replaced the messages before it.
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral("Reset failed: git rev-parse failed (1)"));
    }

    void theFrameRunsInItsOrder() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Attached after the start, so the loading done by the start is not in the list.
        SignalLog log(*model);

        // The repository has a single commit, so there is no parent to go back to and the undo
        // fails. The expected list shows that a failure reloads too, and that the error is set
        // after the reload but before the label is cleared.
        QVERIFY(!run(model->runOperation(QStringLiteral("Undo commit"),
                                         [](const Repository& repository) { repository.undoLastCommit(); })));
        QCOMPARE(log.entries, (QStringList{QStringLiteral("operation Undo commit"), QStringLiteral("load"),
                                           QStringLiteral("loaded"), QStringLiteral("error"),
                                           QStringLiteral("operation -")}));

        // A success keeps the earlier error and sets its notice last, from the refreshed state.
        log.entries.clear();
        const std::optional<QString> earlier = OperationStatus::of(*model).errorMessage();
        // An untracked file gives the staging something to do, so the change list read at the end
        // has an entry.
        repo.write(QStringLiteral("b.txt"), "b\n");
        run(operationWithNotice(
            model.get(), QStringLiteral("Stage all"),
            [](const Repository& repository) {
                repository.git.run({QStringLiteral("add"), QStringLiteral("-A")});
            },
            QStringLiteral("Staged.")));
        QCOMPARE(log.entries, (QStringList{QStringLiteral("operation Stage all"), QStringLiteral("load"),
                                           QStringLiteral("loaded"), QStringLiteral("operation -"),
                                           QStringLiteral("notice")}));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), earlier);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Staged."));
        // The model was not told to refresh by the test, so a staged entry here can only come from
        // the reload within the operation.
        QVERIFY(ChangesState::of(*model).changes().first().staged);

        // Operations never leave whitespace out.
        model->setIgnoresWhitespace(true);
        settle(*model);
        // Starts as true so that the check below passes only if the call really ran and saw false,
        // although the model itself is set to ignore whitespace at that moment.
        bool ignored = true;
        QVERIFY(run(model->runOperation(QStringLiteral("Look"), [&ignored](const Repository& repository) {
            ignored = repository.ignoresWhitespace;
        })));
        QVERIFY(!ignored);
        model->setIgnoresWhitespace(false);
        settle(*model);
    }

    void clearingNoOperationTellsNobody() {
        auto model = makeModel(QStringLiteral("/r"), watchers);
        QSignalSpy spy(&OperationStatus::of(*model), &OperationStatus::operationChanged);
        model->clearOperation();
        QCOMPARE(spy.count(), 0);
        // Setting the label gives the first signal and the first clear the second. The clear after
        // that finds no label and adds none, hence a count of 2.
        OperationStatusWriter::setOperation(OperationStatus::of(*model), QStringLiteral("Fetch"));
        model->clearOperation();
        model->clearOperation();
        QCOMPARE(spy.count(), 2);
    }

    void overlappingOperationsShareOneLabel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Both semaphores start at zero, so each call blocks in acquire until the test releases
        // it. The calls have to run off the test's thread, or the test would never reach its
        // release. The shared pointers keep the semaphores alive for calls that are still running.
        auto first = std::make_shared<QSemaphore>();
        auto second = std::make_shared<QSemaphore>();
        QCoro::Task<bool> fetching =
            model->runOperation(QStringLiteral("Fetch"), [first](const Repository&) { first->acquire(); });
        // Checked without running the event loop in between, so the label must already be set when
        // runOperation hands back its task.
        QCOMPARE(OperationStatus::of(*model).operation(), QStringLiteral("Fetch"));
        QCoro::Task<bool> pushing =
            model->runOperation(QStringLiteral("Push"), [second](const Repository&) { second->acquire(); });
        QCOMPARE(OperationStatus::of(*model).operation(), QStringLiteral("Push"));

        // Ends Fetch while Push still waits. Clearing does not ask whose label is shown: the label
        // said Push, and the end of Fetch removes it.
        first->release();
        QVERIFY(run(std::move(fetching)));
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt); // although Push still runs
        QVERIFY(!pushing.isReady());
        // Push has to be released and awaited before the test ends, or its call would stay
        // blocked. It finds the label already gone.
        second->release();
        QVERIFY(run(std::move(pushing)));
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
    }

    void deletingBranchesStopsAtTheFirstFailure() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.branch(QStringLiteral("a"));
        repo.branch(QStringLiteral("c"));
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("b")});
        // This commit is on b alone, so b is not merged into main, while a and c still point at a
        // commit that main contains and could be deleted.
        repo.commitFile(QStringLiteral("b.txt"), "only on b\n");
        repo.checkout(QStringLiteral("main"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        run(deleteBranches(model.get(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Read from git, not from the model. Given a, b, c in this order, a is deleted, b is
        // refused and c is not tried, although it could have been deleted.
        const QStringList left = repo.repository().localBranchNames();
        QVERIFY(!left.contains(QStringLiteral("a")));
        QVERIFY(left.contains(QStringLiteral("b")));
        QVERIFY(left.contains(QStringLiteral("c")));
        const QString message = OperationStatus::of(*model).errorMessage().value_or(QString());
        QVERIFY2(message.startsWith(QStringLiteral("Delete branches failed")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("not fully merged")), qPrintable(message));

        // Nothing to delete succeeds.
        OperationStatus::of(*model).dismissErrorMessage();
        run(deleteBranches(model.get(), {}));
        // A success does not clear an old error, so this holds only because the message was
        // dismissed before the call.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
    }

    void theResolvedNoticeNamesWhatComesNext() {
        auto model = makeModel(QStringLiteral("/r"), watchers);
        const struct {
            std::optional<PendingOperation> pending;
            QString notice;
        } cases[] = {
            {std::nullopt, QStringLiteral("All conflicts are resolved.")},
            {PendingOperation::rebase(), QStringLiteral("All conflicts are resolved. Continue the rebase.")},
            {PendingOperation::merge(),
             QStringLiteral("All conflicts are resolved. Commit to finish the merge.")},
            {PendingOperation::commit(CommitOperation::cherryPick),
             QStringLiteral("All conflicts are resolved. Commit to finish the cherry-pick.")},
            {PendingOperation::commit(CommitOperation::revert),
             QStringLiteral("All conflicts are resolved. Commit to finish the revert.")},
        };
        for (const auto& each : cases) {
            OperationStatus::of(*model).dismissNotice();
            // The pending operation is written straight into the state, so no rebase or merge has
            // to be brought about. The notice is dismissed before each round, so a text from the
            // round before cannot pass for a new one.
            HistoryStateWriter::setPendingOperation(HistoryState::of(*model), each.pending);
            model->conflictsResolvedNotice();
            QCOMPARE(OperationStatus::of(*model).notice(), each.notice);
        }
        OperationStatus::of(*model).dismissNotice();
        // The last round left a revert pending and no notice, so the conflicted file is the only
        // reason for the call below to say nothing.
        ChangesStateWriter::setChanges(
            ChangesState::of(*model),
            {FileChanges(QStringLiteral("c"), std::nullopt, std::nullopt, false, std::nullopt,
                         ConflictedFile{QStringLiteral("c"), ConflictedFile::Kind::bothModified})});
        model->conflictsResolvedNotice();
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output is included at the end, where
// the class is already complete.
CORVASK_TEST_MAIN(RepositoryModelOperationsTest)
#include "test_repository_model_operations.moc"
