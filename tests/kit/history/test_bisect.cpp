/*
 * Tests bisecting from its small parts up to whole runs: the estimate of steps left, the commit
 * named in a bisect log, the words for verdicts, and then bisects that git carries out in
 * temporary repositories. A run goes from bisectStart through bisect, which takes a verdict on the
 * commit checked out and returns the new status, until firstBad is set; bisectReset ends it.
 * Outside a run the status is absent.
 */
#include "kit/git/repository.h"
#include "kit/history/bisect_status.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;

class BisectTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void stepsLeftFollowTheCandidates() {
        // The expected value is the base-two logarithm rounded down, and at least 1: 7 lies
        // between 4 and 8 and gives 2, 1000 lies between 512 and 1024 and gives 9.
        const QList<std::pair<int, int>> cases{{0, 1}, {1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {1000, 9}};
        for (const auto& [candidates, steps] : cases) {
            BisectStatus status;
            status.candidates = candidates;
            QCOMPARE(status.stepsLeft(), steps);
        }
        BisectStatus found;
        // A known first bad commit outweighs the candidates: 1000 alone would give 9.
        found.candidates = 1000;
        found.firstBad = QStringLiteral("abc");
        QCOMPARE(found.stepsLeft(), 0);
    }

    void firstBadComesFromTheLatestLine() {
        QCOMPARE(BisectStatus::firstBadInLog(
                     QStringLiteral("git bisect start\n# first bad commit: [abc] subject\n")),
                 std::optional<QString>(QStringLiteral("abc")));
        // Only the latest line counts, even when it is cut short.
        QCOMPARE(BisectStatus::firstBadInLog(
                     QStringLiteral("# first bad commit: [abc] x\n# first bad commit: [de")),
                 std::nullopt);
        // An ordinary verdict line has a hash in brackets too, but it does not name the result.
        QCOMPARE(BisectStatus::firstBadInLog(QStringLiteral("# bad: [abc] x\n")), std::nullopt);
    }

    void verdictsReadOnlyGitsWords() {
        for (const BisectVerdict verdict : {BisectVerdict::good, BisectVerdict::bad, BisectVerdict::skip})
            QCOMPARE(BisectVerdicts::fromRawValue(BisectVerdicts::rawValue(verdict)), std::optional(verdict));
        // The words are matched with their case, and git's alternative term "old" is not taken for
        // good.
        QCOMPARE(BisectVerdicts::fromRawValue(QStringLiteral("Good")), std::nullopt);
        QCOMPARE(BisectVerdicts::fromRawValue(QStringLiteral("old")), std::nullopt);
    }

    void bisectFindsTheFirstBadCommit() {
        TempRepo repo;
        QStringList hashes;
        // Commits 0..8; "bug" appears in commit 5.
        for (int i = 0; i < 9; ++i)
            hashes << repo.commitFile(QStringLiteral("f"), i >= 5 ? "bug\n" : QByteArray::number(i) + "\n",
                                      QStringLiteral("c%1").arg(i));
        const Repository repository = repo.repository();
        QCOMPARE(repository.bisectStatus(), std::nullopt);

        // With HEAD bad and commit 0 good, commits 1 to 8 remain as candidates, which gives 8 and
        // three steps.
        std::optional<BisectStatus> status = repository.bisectStart(QStringLiteral("HEAD"), hashes[0]);
        QVERIFY(status);
        QCOMPARE(status->candidates, 8);
        QCOMPARE(status->stepsLeft(), 3);
        // The guard ends the loop after ten rounds, so a bisect that makes no progress fails in
        // the checks below and does not hang.
        for (int guard = 0; guard < 10 && status && !status->firstBad; ++guard) {
            QVERIFY(status->testing);
            // The verdict is taken from the file in the work tree, so the commit under test must
            // be the one checked out.
            QCOMPARE(*status->testing, repo.head());
            status = repository.bisect(repo.read(QStringLiteral("f")) == "bug\n" ? BisectVerdict::bad
                                                                                 : BisectVerdict::good);
        }
        QVERIFY(status);
        QCOMPARE(status->firstBad, std::optional(hashes[5]));
        QCOMPARE(status->testing, std::nullopt);
        // The culprit itself stays as the last candidate. One candidate would count as one step,
        // so the 0 below comes from firstBad.
        QCOMPARE(status->candidates, 1);
        QCOMPARE(status->stepsLeft(), 0);

        repository.bisectReset();
        QCOMPARE(repository.bisectStatus(), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(GitError, repository.bisect(BisectVerdict::good));
    }

    void linkedWorktreeReadsItsOwnLog() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("f"), "a\n", QStringLiteral("a"));
        repo.commitFile(QStringLiteral("f"), "b\n", QStringLiteral("b"));
        repo.commitFile(QStringLiteral("f"), "c\n", QStringLiteral("c"));
        // This path lies beside the repository's directory, not in it, so the test removes the
        // worktree itself at the end.
        const QString linked = repo.path() + QStringLiteral("-linked");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                  QStringLiteral("--detach"), linked});
        const Repository other(linked);
        QVERIFY(other.bisectStart(QStringLiteral("HEAD"), first));
        QVERIFY(other.bisectStatus());
        // Git keeps bisect state per worktree, so a run in the linked one must not show in the
        // main one.
        QCOMPARE(repo.repository().bisectStatus(), std::nullopt);
        other.bisectReset();
        repo.git({QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"), linked});
    }
};

CORVASK_TEST_MAIN(BisectTest)
#include "test_bisect.moc"
