/*
 * Checks the way a call travels through onGitPool: it runs on a pool thread, and its result or
 * exception comes back to the awaiting coroutine on the main thread. The helper coroutines note
 * what they saw, in a returned value or through pointers into the test, and the tests turn the
 * event loop so that they can resume. The last test covers calls tied to a QObject, whose caller
 * must end without resuming once that object is gone.
 */
#include "app/model/git_pool.h"
#include "kit/git/git_error.h"
#include "kit/git/repository.h"
#include "kit/history/patch_application.h"
#include "kit/history/stash.h"
#include "kit/process/child_process.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The type is kept as text so that the table of cases can compare it and a failed check can print
// it.
struct Caught {
    QString type;
    QString description;
    bool onMainThread = false;
};

// What a coroutine that awaits the call on the pool catches, by type.
QCoro::Task<Caught> awaitAndCatch(std::function<void()> call) {
    Caught caught;
    // The handler for std::exception stands last because handlers are tried in order. A failure
    // that lost its own type on the way between threads lands there as "other", with its what()
    // text, and so fails the comparison.
    try {
        auto running = onGitPool(std::move(call));
        co_await running;
        caught.type = QString::fromUtf8("nothing");
    } catch (const GitError& error) {
        caught = {QString::fromUtf8("GitError"), error.errorDescription()};
    } catch (const PatchError& error) {
        caught = {QString::fromUtf8("PatchError"), error.errorDescription()};
    } catch (const StashGone& error) {
        caught = {QString::fromUtf8("StashGone"), error.errorDescription()};
    } catch (const Repository::ChangedSinceDiscard& error) {
        caught = {QString::fromUtf8("ChangedSinceDiscard"), error.errorDescription()};
    } catch (const LaunchError& error) {
        caught = {QString::fromUtf8("LaunchError"), error.errorDescription()};
    } catch (const PlainError& error) {
        caught = {QString::fromUtf8("PlainError"), error.errorDescription()};
    } catch (const std::exception& error) {
        caught = {QString::fromUtf8("other"), QString::fromUtf8(error.what())};
    }
    // Read after the handlers, so it tells where the coroutine resumed, for a failure as well as
    // for a success.
    caught.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    co_return caught;
}

// The repository is taken by value and copied again into the lambda, so the pool thread depends
// neither on the caller's temporary nor on this frame.
QCoro::Task<QStringList> awaitBranchNames(Repository repository) {
    auto reading = onGitPool([repository] { return repository.branchNames(); });
    co_return co_await reading;
}

// The pool and both pointers must outlive the coroutine. The plain counter needs no lock because
// the callers are expected to resume on the main thread, one after another, which is what
// allOnMain checks.
QCoro::Task<> awaitOnSmallPool(QThreadPool& pool, Repository repository, int* resumed, bool* allOnMain) {
    auto asking = onGitPool([repository] { return repository.hasCommits(); }, pool);
    const bool committed = co_await asking;
    if (!committed || QThread::currentThread() != QCoreApplication::instance()->thread()) *allOnMain = false;
    ++*resumed;
}

// Sets its flag when the frame that holds it unwinds.
struct Unwinds {
    bool* flag;
    ~Unwinds() { *flag = true; }
};

QCoro::Task<> awaitWithContext(QObject* context, bool deleteBeforeAwait, bool* resumed, bool* unwound,
                               bool* caughtAsFailure, int sleepMs) {
    // Stands outside the try block, so it reports the end of the frame however that comes about.
    // The flag lives in the test because the frame is gone by the time it is read.
    const Unwinds guard{unwound};
    try {
        auto waiting = onGitPool(context, [sleepMs] { QThread::msleep(sleepMs); });
        if (deleteBeforeAwait) delete context;
        co_await waiting;
        *resumed = true;
    } catch (const std::exception&) {
        *caughtAsFailure = true;
    }
}

} // namespace

class GitPoolTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void kitFailuresArriveAsTheirOwnTypeOnTheMainThread() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "one\n");
        // The patch names a file that the repository does not have, so applying it must fail
        // whatever a.txt holds.
        repo.write(QStringLiteral("bad.patch"),
                   "--- a/missing.txt\n+++ b/missing.txt\n@@ -1 +1 @@\n-x\n+y\n");
        repo.write(QStringLiteral("a.txt"), "two\n");
        const Repository repository = repo.repository();
        const QString patch = repo.file(QStringLiteral("bad.patch"));
        QTemporaryDir notARepository;

        const struct {
            const char* name;
            std::function<void()> call;
            QString type;
        } cases[] = {
            {"git fails",
             [notARepository = notARepository.path()] { Repository(notARepository).worktrees(); },
             QStringLiteral("GitError")},
            {"patch does not apply", [repository, patch] { repository.applyPatch(patch); },
             QStringLiteral("PatchError")},
            {"stash gone",
             [repository] {
                 // The test never stashes anything, so this Stash made by hand names an entry that
                 // the repository cannot find.
                 Stash stash;
                 stash.hash = QStringLiteral("0123456789012345678901234567890123456789");
                 stash.message = QStringLiteral("gone");
                 repository.applyStash(stash, false);
             },
             QStringLiteral("StashGone")},
            {"file changed since the discard",
             [repository] {
                 repository.restoreFile(QStringLiteral("a.txt"), std::nullopt,
                                        QStringLiteral("0000000000000000000000000000000000000000"));
             },
             QStringLiteral("ChangedSinceDiscard")},
            {"git cannot start",
             [] { Git(QStringLiteral("/nonexistent/folder")).run({QStringLiteral("status")}); },
             QStringLiteral("LaunchError")},
            {"plain failure", [repository] { repository.addToGitignore(QStringLiteral("a\nb")); },
             QStringLiteral("PlainError")},
            {"no failure", [repository] { repository.branchNames(); }, QStringLiteral("nothing")},
        };
        for (const auto& each : cases) {
            // Runs an event loop until the task is done, which the coroutine needs to get back to
            // the main thread; a plain blocking wait here would keep it from resuming.
            const Caught caught = QCoro::waitFor(awaitAndCatch(each.call));
            QVERIFY2(caught.type == each.type,
                     qPrintable(QStringLiteral("%1: caught %2 (%3)")
                                    .arg(QString::fromUtf8(each.name), caught.type, caught.description)));
            QVERIFY2(caught.onMainThread, each.name);
        }
    }

    void theErrorKeepsWhatGitSaid() {
        QTemporaryDir notARepository;
        const QString folder = notARepository.path();
        // The folder exists but is no repository, so git itself starts and fails, unlike the case
        // above where it cannot start. Its own words must survive the trip between threads.
        const Caught caught = QCoro::waitFor(awaitAndCatch([folder] { Repository(folder).worktrees(); }));
        QCOMPARE(caught.type, QStringLiteral("GitError"));
        QVERIFY2(caught.description.contains(QStringLiteral("not a git repository")),
                 qPrintable(caught.description));
    }

    void aResultArrivesUnchanged() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "one\n");
        repo.branch(QStringLiteral("feature/x"));
        repo.branch(QStringLiteral("topic"));
        const QStringList direct = repo.repository().branchNames();
        // The two branches made here and the one committed to. The count keeps the comparison
        // below from passing on two empty lists.
        QCOMPARE(direct.size(), 3);
        QCOMPARE(QCoro::waitFor(awaitBranchNames(repo.repository())), direct);
    }

    void manyAwaitsOnASmallPoolAllResume() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "one\n");
        // Declared before the tasks, as are the counter and the flag, so that they are destroyed
        // after the task handles.
        QThreadPool pool;
        // With two threads for forty callers most calls must queue, so a caller that held a thread
        // while waiting for its result would stall the rest.
        pool.setMaxThreadCount(2);
        constexpr int callers = 40;
        int resumed = 0;
        bool allOnMain = true;
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < callers; ++i)
            tasks.push_back(awaitOnSmallPool(pool, repo.repository(), &resumed, &allOnMain));
        QCOMPARE(resumed, 0); // every caller waits for the event loop
        QTRY_COMPARE_WITH_TIMEOUT(resumed, callers, 120000);
        QVERIFY(allOnMain);
    }

    // The caller's frame unwinds, past its failure handlers, whether the context goes while the call
    // runs, before the call ends, or before the call is even awaited.
    void aCallWhoseContextIsGoneUnwindsItsCaller_data() {
        QTest::addColumn<int>("sleepMs");
        QTest::addColumn<bool>("deleteFirst");
        // The sleep of 200 ms leaves time to delete the context while the call is still running.
        // With 0 ms the call may be over by then, its result still waiting for the event loop.
        QTest::newRow("context goes while the call runs") << 200 << false;
        QTest::newRow("call ends before the deletion is seen") << 0 << false;
        QTest::newRow("context gone before the await") << 0 << true;
    }
    void aCallWhoseContextIsGoneUnwindsItsCaller() {
        QFETCH(int, sleepMs);
        QFETCH(bool, deleteFirst);
        auto* context = new QObject;
        bool resumed = false, unwound = false, caughtAsFailure = false;
        {
            QCoro::Task<> task =
                awaitWithContext(context, deleteFirst, &resumed, &unwound, &caughtAsFailure, sleepMs);
        } // nobody awaits the task: its frame must free itself
        // In this case the coroutine has already deleted the context, before its await, so only
        // the other branch may delete it.
        if (deleteFirst)
            QVERIFY(unwound); // at once, without waiting for the call
        else
            delete context;
        QTRY_VERIFY_WITH_TIMEOUT(unwound, 20000);
        // The checks below are for things that must not happen, so everything that could still
        // resume the caller is run first: calls left on the pool, posted events, then deferred
        // deletions, which processEvents does not reliably handle by itself.
        gitPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!resumed);
        QVERIFY(!caughtAsFailure);
    }
};

CORVASK_TEST_MAIN(GitPoolTest)
#include "test_git_pool.moc"
