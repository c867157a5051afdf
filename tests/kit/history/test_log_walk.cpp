#include "kit/git/git_error.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_walk.h"
#include "support/child_processes.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QTest>

using namespace corvask;
using corvask::testing::childProcesses;
using corvask::testing::TempRepo;

namespace {

// `count` commits on the branch, each changing one of a few files, a minute apart.
void importCommits(const TempRepo& repo, const QByteArray& ref, int count, qint64& clock,
                   const QByteArray& from = {}) {
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        clock += 60;
        const QByteArray when = QByteArray::number(clock) + " +0000\n";
        const QByteArray message = "Change " + QByteArray::number(i) + " of " + ref;
        const QByteArray content = QByteArray::number(clock);
        stream += "commit " + ref + "\nauthor A <a@x> " + when + "committer A <a@x> " + when;
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        if (i == 0 && !from.isEmpty()) stream += "from " + from + "\n";
        stream += "M 100644 inline f" + QByteArray::number(i % 3) + ".txt\ndata " +
                  QByteArray::number(content.size()) + "\n" + content + "\n\n";
    }
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, QString::fromUtf8(stream));
}

QStringList hashes(const QList<Commit>& commits) {
    QStringList result;
    for (const Commit& commit : commits)
        result << commit.hash;
    return result;
}

} // namespace

class LogWalkTest : public QObject {
    Q_OBJECT

    TempRepo repo;

  private Q_SLOTS:
    void initTestCase() {
        qint64 clock = 1700000000;
        importCommits(repo, "refs/heads/main", 700, clock);
        importCommits(repo, "refs/heads/side", 20, clock, "refs/heads/main~650");
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
    }

    // Pages taken one after another from one run of git are the log read whole, in its order.
    void pagesMakeTheWholeLog_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asArrived"); // each take gives what was read, not a whole page
        QTest::newRow("head") << 0 << QString() << false;
        QTest::newRow("all") << 1 << QString() << false;
        QTest::newRow("a file") << 0 << QStringLiteral("f1.txt") << false;
        QTest::newRow("all, as arrived") << 1 << QString() << true;
        QTest::newRow("a file, as arrived") << 0 << QStringLiteral("f1.txt") << true;
    }
    void pagesMakeTheWholeLog() {
        QFETCH(int, scope);
        QFETCH(QString, path);
        QFETCH(bool, asArrived);
        const LogScope logScope = scope == 0 ? LogScope::head() : LogScope::all();
        const std::optional<QString> file = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        const QList<Commit> whole = repo.repository().log(logScope, file, 10000, 0);
        QVERIFY(whole.size() > 200);

        const std::unique_ptr<LogWalk> walk = LogWalk::start(repo.repository(), logScope, file);
        QList<Commit> taken;
        QList<qsizetype> sizes;
        while (!walk->atEnd()) {
            const QList<Commit> page = asArrived ? walk->takeArrived(300) : walk->take(300);
            sizes << page.size();
            taken += page;
            if (page.isEmpty()) break;
        }
        QCOMPARE(hashes(taken), hashes(whole));
        for (qsizetype i = 0; i + 1 < sizes.size(); ++i)
            QVERIFY(asArrived ? sizes.at(i) >= 1 && sizes.at(i) <= 300 : sizes.at(i) == 300);
        QVERIFY(walk->take(300).isEmpty());
    }

    // The reader reads git's log to its end, whether or not pages are taken, and git ends: no git waits
    // on a full pipe holding its walk. What was read is taken as it would have been from git.
    void readsGitToItsEndAndLetsItGo() {
        const QList<Commit> whole = repo.repository().log(LogScope::all(), std::nullopt, 10000, 0);
        const std::unique_ptr<LogWalk> walk =
            LogWalk::start(repo.repository(), LogScope::all(), std::nullopt);
        QCOMPARE(walk->take(100).size(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(walk->gitEnded(), 60000);
        QCOMPARE(childProcesses(), QStringList());
        QCOMPARE(walk->readAhead(), whole.size() - 100);
        QVERIFY(walk->hasPage(300));
        QCOMPARE(hashes(walk->take(10000)), hashes(whole.mid(100)));
        QVERIFY(walk->atEnd());
    }

    // The first commit is there before any page is taken, and stays there after.
    void tellsItsFirstCommit() {
        const QString head = repo.head();
        const std::unique_ptr<LogWalk> walk =
            LogWalk::start(repo.repository(), LogScope::head(), std::nullopt);
        QCOMPARE(walk->first()->hash, head);
        QCOMPARE(walk->take(300).first().hash, head);
        QCOMPARE(walk->first()->hash, head);
    }

    void aFailedWalkThrowsOnItsFirstPage() {
        const std::unique_ptr<LogWalk> walk =
            LogWalk::start(repo.repository(), LogScope::ref(QStringLiteral("nowhere")), std::nullopt);
        QVERIFY(!walk->first());
        QVERIFY_THROWS_EXCEPTION(GitError, walk->take(300));
        QVERIFY(walk->atEnd());
    }

    // A walk let go halfway stops its git at once, even one that waits on a full pipe.
    void aWalkLetGoStopsItsGit() {
        auto walk = LogWalk::start(repo.repository(), LogScope::all(), std::nullopt);
        QCOMPARE(walk->take(10).size(), 10);
        walk.reset();
        auto unread = LogWalk::start(repo.repository(), LogScope::all(), std::nullopt);
        unread.reset();
    }
};

CORVASK_TEST_MAIN(LogWalkTest)
#include "test_log_walk.moc"
