/*
 * Checks which paths FileWatcher ignores and how it gathers bursts of changes into one call. The
 * timing rules are tested with a clock moved by hand: batches go straight into handleEvents(), and
 * a ManualTimer stores the pending call in a ManualClock the test shares. The remaining tests use
 * real folders and the real timer, through watch(). There the stream's changed signal shows that
 * the disk events arrived, and a wait longer than the latency shows that no further call follows.
 */
#include "app/platform/file_watcher.h"
#include "app/platform/folder_watch.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A debounce clock the test moves by hand.
struct ManualClock {
    qint64 now = 0;
    // The moment the pending call is due, in the same milliseconds as now, or -1 when nothing is
    // pending.
    qint64 due = -1;
    std::function<void()> fire;

    // Jumps straight to the new time and makes at most one call, however far it jumps.
    void advance(qint64 milliseconds) {
        now += milliseconds;
        if (due >= 0 && now >= due) {
            // Cleared before the call, so that the callback may start the timer again without
            // losing the new due time.
            due = -1;
            // A copy, because a callback that restarts the timer replaces fire while it is still
            // running.
            const auto call = fire;
            call();
        }
    }
};

// Owned by the watcher, while the clock is shared with the test. The test can therefore still move
// the clock after the watcher and its timer are gone.
class ManualTimer : public FileWatcher::Timer {
  public:
    explicit ManualTimer(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock)) {}
    // Going with its watcher, it takes the pending call along.
    ~ManualTimer() override {
        m_clock->due = -1;
        m_clock->fire = {};
    }
    // Starting again overwrites the pending call and its due time, so each start pushes the call
    // back by the full delay.
    void start(int milliseconds, std::function<void()> fire) override {
        m_clock->due = m_clock->now + milliseconds;
        m_clock->fire = std::move(fire);
    }

  private:
    std::shared_ptr<ManualClock> m_clock;
};

// Returns only once the stream is ready, so changes made afterwards are seen. The counter is held
// by reference and must outlive the watcher, which is why tests declare it first.
std::unique_ptr<FileWatcher> watch(const QStringList& paths, double latency, int& calls) {
    auto watcher = std::make_unique<FileWatcher>(paths, latency, [&calls] { ++calls; });
    watcher->stream()->waitUntilReady();
    return watcher;
}

} // namespace

class FileWatcherTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void ignoresGitChurnAndDependencyFolders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("objects") << "/work/app/.git/objects/ab/cdef01" << true;
        QTest::newRow("logs") << "/work/app/.git/logs/HEAD" << true;
        QTest::newRow("index lock") << "/r/.git/index.lock" << true;
        QTest::newRow("deeper lock") << "/r/.git/refs/heads/main.lock" << true;
        QTest::newRow("node_modules file") << "/r/node_modules/a.js" << true;
        QTest::newRow("nested node_modules") << "/work/app/web/node_modules/x/index.js" << true;
        QTest::newRow(".build") << "/work/app/.build/debug/app" << true;
        QTest::newRow("DerivedData") << "/work/app/DerivedData/Build/x.o" << true;
        // From here on the rows must not be ignored: Git files that show a real change of state,
        // and near misses such as another letter case, a lock file outside .git, or an ignored
        // folder itself rather than something in it.
        QTest::newRow("index") << "/r/.git/index" << false;
        QTest::newRow("HEAD") << "/r/.git/HEAD" << false;
        QTest::newRow("refs") << "/r/.git/refs/heads/main" << false;
        QTest::newRow("MERGE_HEAD") << "/r/.git/MERGE_HEAD" << false;
        QTest::newRow("lock outside git") << "/r/src/yarn.lock" << false;
        QTest::newRow("node_modules folder itself") << "/r/node_modules" << false;
        QTest::newRow("case differs") << "/r/Node_Modules/a.js" << false;
        QTest::newRow("git folder itself") << "/r/.git" << false;
        QTest::newRow("objects folder itself") << "/r/.git/objects" << false;
    }
    void ignoresGitChurnAndDependencyFolders() {
        QFETCH(QString, path);
        QFETCH(bool, ignored);
        QCOMPARE(FileWatcher::isIgnored(path), ignored);
    }

    void firstRelevantPathOfABatchSchedules() {
        auto clock = std::make_shared<ManualClock>();
        int calls = 0;
        FileWatcher watcher(
            {}, 0.4, [&] { ++calls; }, std::make_unique<ManualTimer>(clock));
        watcher.handleEvents({QStringLiteral("/r/.git/objects/ab/cd"), QStringLiteral("/r/.git/logs/HEAD"),
                              QStringLiteral("/r/.git/index.lock"), QStringLiteral("/r/.git/refs/x.lock")});
        watcher.handleEvents({});
        // Neither a batch of ignored paths alone nor an empty one may start the timer.
        QCOMPARE(clock->due, -1);
        watcher.handleEvents({QStringLiteral("/r/.git/objects/ab/cd"), QStringLiteral("/r/src/a.c")});
        // The latency is given in seconds and the timer takes milliseconds, so 0.4 becomes 400.
        // One relevant path is enough, even behind an ignored one.
        QCOMPARE(clock->due, 400);
        clock->advance(400);
        QCOMPARE(calls, 1);
    }

    void batchesCloserThanTheLatencyGiveOneCall() {
        auto clock = std::make_shared<ManualClock>();
        int calls = 0;
        FileWatcher watcher(
            {}, 0.4, [&] { ++calls; }, std::make_unique<ManualTimer>(clock));
        // The first batch makes the call due at 400. The second, at 300, moves it to 700, so
        // nothing happens at 699 and the single call comes at 700.
        watcher.handleEvents({QStringLiteral("/r/a")});
        clock->advance(300);
        watcher.handleEvents({QStringLiteral("/r/b")});
        clock->advance(399);
        QCOMPARE(calls, 0);
        clock->advance(1);
        QCOMPARE(clock->now, 700);
        QCOMPARE(calls, 1);
        // The timer is not repeating: after its call nothing is pending until another batch comes.
        clock->advance(5000);
        QCOMPARE(calls, 1);
        // A batch after the quiet period starts a new one.
        watcher.handleEvents({QStringLiteral("/r/c")});
        clock->advance(400);
        QCOMPARE(calls, 2);
    }

    void aDroppedWatcherNeverCalls() {
        auto clock = std::make_shared<ManualClock>();
        int calls = 0;
        auto watcher = std::make_unique<FileWatcher>(
            QStringList{}, 0.4, [&] { ++calls; }, std::make_unique<ManualTimer>(clock));
        // Leaves a call pending at 400, which must vanish with the watcher. The clock then moves
        // well past that time.
        watcher->handleEvents({QStringLiteral("/r/a")});
        watcher.reset();
        clock->advance(1000);
        QCOMPARE(calls, 0);

        // The same with the real timer, over a real folder.
        FileTree tree;
        int realCalls = 0;
        auto real = watch({tree.path()}, 0.3, realCalls);
        QSignalSpy batches(real->stream(), &FolderWatch::changed);
        tree.write(QStringLiteral("a.txt"), "a");
        // Proves that the change reached the watcher, so a call was due. Dropping it too early
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(batches.count() > 0, 20000);
        real.reset();
        // Three times the latency of 0.3 seconds, enough for a call that survived to show up.
        QTest::qWait(900);
        QCOMPARE(realCalls, 0);
    }

    void aCheckoutOfManyFilesGivesOneCall() {
        TempRepo repo;
        // Puts 100 files in each of 20 folders, d0 to d19: file 1999 lands in d19. The second loop
        // must use the same paths, so that switching branches rewrites all of them.
        for (int i = 0; i < 2000; ++i)
            repo.write(QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i), "one\n");
        repo.commit(QStringLiteral("one"));
        repo.git(
            {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("other")});
        for (int i = 0; i < 2000; ++i)
            repo.write(QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i), "two\n");
        repo.commit(QStringLiteral("two"));
        // Goes back before the watcher exists, so only the later switch to the other branch is
        // counted.
        repo.checkout(QStringLiteral("main"));

        int calls = 0;
        auto watcher = watch({repo.path(), repo.file(QStringLiteral(".git"))}, 0.2, calls);
        // The last folder made shows that watching covers the whole tree, while the busy objects
        // folder gets no watch at all.
        QVERIFY(watcher->stream()->isWatching(repo.file(QStringLiteral("d19"))));
        QVERIFY(!watcher->stream()->isWatching(repo.file(QStringLiteral(".git/objects"))));
        repo.checkout(QStringLiteral("other"));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        // More than three times the latency of 0.2 seconds, so a second call for late events would
        // have come by now.
        QTest::qWait(700);
        QCOMPARE(calls, 1);
    }

    void ignoredWritesOnDiskCauseNoCall() {
        TempRepo repo;
        // Made before the watcher starts, so the write further down changes an existing file.
        repo.write(QStringLiteral("node_modules/dep/index.js"), "x");
        int calls = 0;
        auto watcher = watch({repo.path(), repo.file(QStringLiteral(".git"))}, 0.1, calls);
        // Without this spy, zero calls could simply mean that no event had arrived yet.
        QSignalSpy batches(watcher->stream(), &FolderWatch::changed);
        repo.write(QStringLiteral("node_modules/dep/index.js"), "y");
        repo.write(QStringLiteral(".git/index.lock"), "");
        repo.remove(QStringLiteral(".git/index.lock"));
        repo.write(QStringLiteral(".git/objects/ab/cdef"), "blob");
        QTRY_VERIFY_WITH_TIMEOUT(batches.count() > 0, 20000);
        QTest::qWait(500);
        QCOMPARE(calls, 0);
        // The same watcher must still answer to an ordinary file, so the silence before came from
        // the filter.
        repo.write(QStringLiteral("src.txt"), "x");
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    }

    void aFolderMadeLaterIsWatched() {
        FileTree tree;
        int calls = 0;
        auto watcher = watch({tree.path()}, 0.1, calls);
        // Three nested folders appear almost at once, so a watch on the first may come after the
        // others were made. They must still be found, and all give one call.
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("later/deeper/deepest")));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        // Waits for the watch on the innermost folder before writing there, as an earlier write
        // could go unseen or merge with the first call.
        QTRY_VERIFY_WITH_TIMEOUT(
            watcher->stream()->isWatching(tree.path(QStringLiteral("later/deeper/deepest"))), 20000);
        tree.write(QStringLiteral("later/deeper/deepest/file.txt"), "x");
        QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 20000);
    }
};

CORVASK_TEST_MAIN(FileWatcherTest)
#include "test_file_watcher.moc"
