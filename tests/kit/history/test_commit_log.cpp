#include "kit/git/repository.h"
#include "kit/history/commit_log.h"
#include "kit/history/log_scope.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QTest>
#include <algorithm>
#include <functional>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// A small history with what a log can hold: a root, a merge with two parents, a branch, a tag and a
// remote's ref, a body with a co-author, names and a subject beyond ASCII, an empty subject.
QList<Commit> sampleLog(const QStringList& initArguments) {
    TempRepo repo(TempRepo::Options{.initArguments = initArguments});
    repo.commitFile(QStringLiteral("a.txt"), "1", QStringLiteral("Root"));
    repo.branch(QStringLiteral("side"));
    repo.checkout(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("b.txt"), "2",
                    QStringLiteral("Größe der Zeilen 📏\n\nWhy it matters.\n\nCo-authored-by: Claude "
                                   "<noreply@anthropic.com>"));
    repo.checkout(QStringLiteral("main"));
    repo.git({QStringLiteral("-c"), QStringLiteral("user.name=Zoë Ünal"), QStringLiteral("commit"),
              QStringLiteral("--allow-empty"), QStringLiteral("--allow-empty-message"), QStringLiteral("-m"),
              QString()});
    repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
              QStringLiteral("Merge side"), QStringLiteral("side")});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1.0"), QStringLiteral("HEAD~1")});
    repo.git(
        {QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("HEAD")});
    return repo.repository().log(LogScope::all(), std::nullopt, 100, 0);
}

Commit oddCommit(const QString& hash, const QStringList& parents) {
    Commit commit;
    commit.hash = hash;
    commit.parents = parents;
    commit.author = QStringLiteral("A");
    commit.subject = QStringLiteral("s");
    return commit;
}

} // namespace

class CommitLogTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Every field of every commit comes back as it went in, by index, by hash and in order.
    void givesBackWhatGitPrinted_data() {
        QTest::addColumn<QStringList>("initArguments");
        QTest::addColumn<int>("hashLength");
        QTest::newRow("sha1") << QStringList() << 40;
        QTest::newRow("sha256") << QStringList{QStringLiteral("--object-format=sha256")} << 64;
    }
    void givesBackWhatGitPrinted() {
        QFETCH(QStringList, initArguments);
        QFETCH(int, hashLength);
        const QList<Commit> commits = sampleLog(initArguments);
        QCOMPARE(commits.size(), 4);
        QCOMPARE(commits.first().hash.size(), hashLength);
        QVERIFY(std::any_of(commits.cbegin(), commits.cend(), [](const Commit& c) { return c.isMerge(); }));
        QVERIFY(std::any_of(commits.cbegin(), commits.cend(), [](const Commit& c) { return c.agent(); }));
        QVERIFY(
            std::any_of(commits.cbegin(), commits.cend(), [](const Commit& c) { return c.refs.size() > 1; }));

        const CommitLog log(commits);
        QCOMPARE(log.size(), commits.size());
        QCOMPARE(log.toList(), commits);
        for (qsizetype index = 0; index < commits.size(); ++index) {
            QCOMPARE(log.at(index), commits.at(index));
            QCOMPARE(log.hash(index), commits.at(index).hash);
            QCOMPARE(log.indexOf(commits.at(index).hash), index);
            QCOMPARE(log.indexOf(commits.at(index)), index);
        }
        const auto isMerge = [](const Commit& c) { return c.isMerge(); };
        QCOMPARE(std::find_if(log.cbegin(), log.cend(), isMerge) - log.cbegin(),
                 std::find_if(commits.cbegin(), commits.cend(), isMerge) - commits.cbegin());
        QCOMPARE(log.indexOf(commits.first().parents.first().left(7)), -1);
    }

    // Logs appended one onto another are the log appended commit by commit, names and refs included,
    // and a log equals another only when every field of every commit does.
    void appendsAndComparesWholeCommits() {
        const QList<Commit> commits = sampleLog({});
        CommitLog pieces;
        for (qsizetype index = commits.size(); index-- > 0;) // each piece meets its names in another order
            pieces.append(CommitLog(QList<Commit>{commits.at(index)}));
        QList<Commit> reversed(commits.crbegin(), commits.crend());
        QCOMPARE(pieces, CommitLog(reversed));
        QCOMPARE(pieces.toList(), reversed);
        QCOMPARE(pieces.mid(1, 2).toList(), reversed.mid(1, 2));
        QCOMPARE(pieces.mid(2).toList(), reversed.mid(2));

        const auto changed = [&](const std::function<void(Commit&)>& change) {
            QList<Commit> copy = commits;
            change(copy[1]);
            return CommitLog(copy);
        };
        const CommitLog log(commits);
        QVERIFY(log == changed([](Commit&) {}));
        QVERIFY(log != CommitLog(commits.mid(1)));
        QVERIFY(log != changed([](Commit& c) { c.hash[0] = c.hash[0] == u'a' ? u'b' : u'a'; }));
        QVERIFY(log != changed([](Commit& c) { c.parents.append(c.hash); }));
        QVERIFY(log != changed([](Commit& c) { c.author += u'x'; }));
        QVERIFY(log != changed([](Commit& c) { c.authorEmail.clear(); }));
        QVERIFY(log != changed([](Commit& c) { c.date = c.date.addSecs(1); }));
        QVERIFY(log != changed([](Commit& c) {
                    c.refs.append({CommitRef::Kind::tag, QStringLiteral("t")});
                }));
        // The same text split at another place between subject and body.
        QVERIFY(log != changed([](Commit& c) {
                    c.body = c.subject.right(1) + c.body;
                    c.subject.chop(1);
                }));
    }

    // Texts that are not hashes of the log's kind, and dates that are not valid, come back as they were;
    // a real hash of zero bytes is not taken for one of them.
    void keepsWhatIsNotAHash() {
        const QString zeros(40, u'0');
        const QString full = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        const QList<Commit> commits{oddCommit(QStringLiteral("abc"), {zeros}),
                                    oddCommit(zeros, {QString(), full.toUpper()}), oddCommit(QString(), {}),
                                    oddCommit(full.left(39) + u'g', {full + full.left(24)}),
                                    oddCommit(full, {QStringLiteral("abc")})};
        CommitLog log(commits);
        QCOMPARE(log.toList(), commits);
        QVERIFY(!log.at(0).date.isValid());
        QCOMPARE(log.indexOf(zeros), 1);
        QCOMPARE(log.indexOf(QStringLiteral("abc")), 0);
        QCOMPARE(log.indexOf(QString()), 2);
        QCOMPARE(log.indexOf(full), 4);
        QCOMPARE(log.indexOf(full, 5), -1);
        log.append(CommitLog(commits));
        QCOMPARE(log.toList(), commits + commits);
        QCOMPARE(log.indexOf(QStringLiteral("abc"), 1), 5);
        QCOMPARE(log.indexOf(zeros, 2), 6);
    }
};

CORVASK_TEST_MAIN(CommitLogTest)
#include "test_commit_log.moc"
