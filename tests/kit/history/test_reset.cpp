#include "kit/git/repository.h"
#include "kit/history/commit_count.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"
#include "support/commit_subjects.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::subjects;
using corvask::testing::TempRepo;

class ResetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void modesReadOnlyGitsWords() {
        for (const ResetMode mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard})
            QCOMPARE(ResetModes::fromRawValue(ResetModes::rawValue(mode)), std::optional(mode));
        QCOMPARE(ResetModes::fromRawValue(QStringLiteral("Hard")), std::nullopt);
        QCOMPARE(ResetModes::fromRawValue(QStringLiteral("keep")), std::nullopt);
    }

    void previewListsBothSidesAndTrackedChanges() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("mine 1"));
        repo.commitFile(QStringLiteral("c"), "c\n", QStringLiteral("mine 2"));
        repo.checkout(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("d"), "d\n", QStringLiteral("theirs"));
        repo.checkout(QStringLiteral("main"));
        // A staged rename lists its new path only; untracked files are not listed.
        repo.git({QStringLiteral("mv"), QStringLiteral("b"), QStringLiteral("renamed")});
        repo.write(QStringLiteral("c"), "changed\n");
        repo.write(QStringLiteral("untracked"), "u\n");

        const ResetPreview preview = repo.repository().resetPreview(QStringLiteral("other"));
        QCOMPARE(subjects(preview.leaving),
                 QStringList({QStringLiteral("mine 2"), QStringLiteral("mine 1")}));
        QCOMPARE(subjects(preview.arriving), QStringList({QStringLiteral("theirs")}));
        QCOMPARE(preview.pushedLeaving, 0); // no upstream
        QCOMPARE(preview.uncommitted, QStringList({QStringLiteral("c"), QStringLiteral("renamed")}));

        // A fast-forward leaves nothing.
        const ResetPreview forward = repo.repository().resetPreview(base);
        QCOMPARE(forward.arriving.size(), 0);
        QCOMPARE(forward.leaving.size(), 2);
    }

    // A hard reset writes the target's file over an untracked one of the same name: that file is
    // listed with the changes the reset would throw away. Other untracked files are not.
    void previewListsUntrackedFilesTheTargetWouldOverwrite() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        const QString withNotes =
            repo.commitFile(QStringLiteral("dir/notes"), "old\n", QStringLiteral("notes"));
        repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("dir/notes")});
        repo.commit(QStringLiteral("drop notes"));
        repo.write(QStringLiteral("dir/notes"), "my own work\n");
        repo.write(QStringLiteral("other"), "u\n");
        QCOMPARE(repo.repository().resetPreview(withNotes).uncommitted,
                 QStringList({QStringLiteral("dir/notes")}));
    }

    void pushedLeavingCountsWhatTheUpstreamHas() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("pushed"));
        const auto remote = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        const Repository repository = repo.repository();
        QCOMPARE(repository.resetPreview(base).pushedLeaving, 1);
        repo.commitFile(QStringLiteral("c"), "c\n", QStringLiteral("local"));
        QCOMPARE(repository.resetPreview(base).pushedLeaving, 1);
        QCOMPARE(repository.resetPreview(QStringLiteral("HEAD~1")).pushedLeaving, 0);
    }

    void previewListsAtMostAThousandCommitsAndClampsThePushedCount() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        // 1005 commits in one fast-import stream, all pushed.
        QString stream;
        for (int i = 1; i <= 1005; ++i)
            stream +=
                QStringLiteral("commit refs/heads/main\ncommitter A <a@example.com> %1 +0000\ndata 2\nc\n%2")
                    .arg(1700000000 + i)
                    .arg(i == 1 ? QStringLiteral("from %1\n").arg(base) : QString());
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet"), QStringLiteral("--force")},
                 stream);
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
        const auto remote = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        const ResetPreview preview = repo.repository().resetPreview(base);
        QCOMPARE(preview.leaving.size(), 1000);
        QCOMPARE(preview.leavingCount, 1005);
        QCOMPARE(preview.pushedLeaving, 1000);
        const ResetPreview back = repo.repository().resetPreview(QStringLiteral("HEAD~2"));
        QCOMPARE(back.leavingCount, 2);
        QCOMPARE(back.arrivingCount, 0);
        QCOMPARE(countCommits(repo.repository(), base + QStringLiteral("..HEAD")), 1005);
        QCOMPARE(countCommits(repo.repository(), QStringLiteral("nowhere..HEAD")), std::nullopt);
    }

    void resetMovesTheBranchByMode() {
        struct Case {
            ResetMode mode;
            bool fileKept;
            bool staged;
        };
        for (const Case& c : {Case{ResetMode::soft, true, true}, Case{ResetMode::mixed, true, false},
                              Case{ResetMode::hard, false, false}}) {
            TempRepo repo;
            const QString base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
            repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("next"));
            repo.repository().reset(base, c.mode);
            QCOMPARE(repo.head(), base);
            QCOMPARE(repo.exists(QStringLiteral("b")), c.fileKept);
            const QString staged =
                repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")});
            QCOMPARE(staged.trimmed() == QStringLiteral("b"), c.staged);
        }
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a\n");
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repo.repository().reset(QStringLiteral("nowhere"), ResetMode::hard));
    }

    // A branch named like a folder of the work tree is still a revision to reset to.
    void resetsToABranchNamedLikeAFolder() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("docs/readme"), "a\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("docs"));
        repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("next"));
        repo.repository().reset(QStringLiteral("docs"), ResetMode::hard);
        QCOMPARE(repo.head(), base);
        QVERIFY(!repo.exists(QStringLiteral("b")));
    }
};

CORVASK_TEST_MAIN(ResetTest)
#include "test_reset.moc"
