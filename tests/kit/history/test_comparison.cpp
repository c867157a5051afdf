/*
 * Compares commits in temporary git repositories and pins down what a caller gets back. A
 * comparison carries two separate results: the diff, which follows the direction of the call, and
 * an optional list of the commits between, which does not. That list is filled for related
 * commits, empty for a commit with itself, and absent when neither commit descends from the other.
 * Several tests share one small history, built anew for each of them.
 */
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/commit_comparison.h"
#include "support/diff_records.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList hashes(const QList<Commit>& commits) {
    QStringList result;
    for (const Commit& commit : commits)
        result << commit.hash;
    return result;
}

// main: base - second - third; topic branches off at base with its own commit.
struct Line {
    TempRepo repo;
    QString base, second, third, topic;

    // The order matters: topic starts at base, so it lacks second and third, and the final
    // checkout puts HEAD back on main at third, which the headContains checks rely on.
    Line() {
        base = repo.commitFile(QStringLiteral("f.txt"), "one\n");
        second = repo.commitFile(QStringLiteral("f.txt"), "one\ntwo\n");
        third = repo.commitFile(QStringLiteral("g.txt"), "three\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic"), base});
        topic = repo.commitFile(QStringLiteral("t.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
    }
};

} // namespace

class ComparisonTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void ancestry() {
        Line line;
        const Repository repository = line.repo.repository();
        QVERIFY(repository.isAncestor(line.base, line.third));
        QVERIFY(!repository.isAncestor(line.third, line.base));
        QVERIFY(repository.isAncestor(line.second, line.second));
        QVERIFY(!repository.isAncestor(line.topic, line.third));
        // Names that do not resolve, even one shaped like a git option, give false instead of an
        // exception.
        QVERIFY(!repository.isAncestor(QStringLiteral("no-such-revision"), line.third));
        QVERIFY(!repository.isAncestor(QStringLiteral("--all"), line.third));
        QVERIFY(repository.headContains(line.second));
        QVERIFY(!repository.headContains(line.topic));
        QVERIFY(!Repository(line.repo.path() + QStringLiteral("/missing")).headContains(line.base));
    }

    void olderToNewerListsTheCommitsBetween() {
        Line line;
        const CommitComparison comparison = line.repo.repository().compare(line.base, line.third);
        QCOMPARE(comparison.from, line.base);
        QCOMPARE(comparison.to, line.third);
        QVERIFY(comparison.between);
        // The list runs newest first, leaves out the older end and includes the newer one.
        QCOMPARE(hashes(*comparison.between), QStringList({line.third, line.second}));
        QCOMPARE(comparison.diff.size(), 2);
        QCOMPARE(comparison.diff[0].newPath, QStringLiteral("f.txt"));
        QCOMPARE(comparison.diff[0].hunks[0].lines.last(), addedLine(QStringLiteral("two"), 2));
        QCOMPARE(comparison.diff[1].status, FileDiff::Status::added);
    }

    void newerToOlderShowsRemovals() {
        Line line;
        const CommitComparison comparison = line.repo.repository().compare(line.third, line.base);
        QVERIFY(comparison.between);
        QCOMPARE(hashes(*comparison.between), QStringList({line.third, line.second}));
        QCOMPARE(comparison.diff[0].hunks[0].lines.last(), removedLine(QStringLiteral("two"), 2));
        QCOMPARE(comparison.diff[1].status, FileDiff::Status::deleted);
    }

    void aCommitWithItself() {
        Line line;
        const CommitComparison comparison = line.repo.repository().compare(line.second, line.second);
        QVERIFY(comparison.diff.isEmpty());
        QVERIFY(comparison.between);
        QVERIFY(comparison.between->isEmpty());
    }

    void divergedCommitsHaveNothingBetween() {
        Line line;
        const CommitComparison comparison = line.repo.repository().compare(line.topic, line.third);
        QVERIFY(!comparison.between);
        QStringList paths;
        for (const FileDiff& diff : comparison.diff)
            paths << diff.newPath;
        // Going from topic to third, f.txt gains a line, g.txt is added and t.txt disappears; the
        // deleted file still gives its path through newPath.
        QCOMPARE(paths,
                 QStringList({QStringLiteral("f.txt"), QStringLiteral("g.txt"), QStringLiteral("t.txt")}));
    }

    void whitespaceIsIgnoredWhenAsked() {
        TempRepo repo;
        const QString before = repo.commitFile(QStringLiteral("f.txt"), "a b\n");
        const QString after = repo.commitFile(QStringLiteral("f.txt"), "a   b\n");
        Repository repository = repo.repository();
        QCOMPARE(repository.compare(before, after).diff.size(), 1);
        repository.ignoresWhitespace = true;
        // The lines differ only in the number of blanks, so the file drops out of the diff
        // altogether, not just its hunk.
        QVERIFY(repository.compare(before, after).diff.isEmpty());
    }

    void anUnknownRevisionThrows() {
        Line line;
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 line.repo.repository().compare(line.base, QStringLiteral("nowhere")));
    }

    void betweenHoldsTheNewestThousand() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        QString stream;
        // Each message is one digit and a line feed, matching the declared 2 bytes. Committer
        // times rise by one second per commit, so newest first is unambiguous, and the largest,
        // 1800001002, still fits a 32-bit int.
        for (int i = 1; i <= 1002; ++i) {
            stream +=
                QStringLiteral("commit refs/heads/main\ncommitter C <c@example.com> %1 +0000\ndata 2\n%2\n")
                    .arg(1800000000 + i)
                    .arg(i % 10);
            // Only the first commit names its parent; fast-import then continues from the branch
            // tip it already tracks, which gives one straight chain.
            if (i == 1) stream += QStringLiteral("from %1\n").arg(base);
            stream += QLatin1Char('\n');
        }
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet"), QStringLiteral("--force")},
                 stream);
        const QString tip = repo.head();
        const CommitComparison comparison = repo.repository().compare(base, tip);
        QVERIFY(comparison.between);
        // 1002 commits follow base, more than the limit, and the first entry has to be the tip, so
        // the cut must not fall on the newest end.
        QCOMPARE(comparison.between->size(), Repository::previewLimit);
        QCOMPARE(comparison.between->first().hash, tip);
    }
};

CORVASK_TEST_MAIN(ComparisonTest)
#include "test_comparison.moc"
