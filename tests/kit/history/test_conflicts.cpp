/*
 * Drives conflict handling on repositories stopped in a real merge or rebase. Some tests take a
 * side, mark a file resolved or restore its conflict, then check both git's index and the working
 * tree. The others check the names shown for the two sides, which depend on the operation passed
 * in and on what the repository holds at that moment, with general wording when no better name is
 * found. Conflicts are set up afresh for each test, because these calls change the index.
 */
#include "kit/git/repository.h"
#include "kit/history/commit_operation.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/pending_operation.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Lists the paths that still have conflict stages in the index. Empty output must give an empty
// list, hence the skipping of empty parts.
QStringList unmerged(const TempRepo& repo) {
    return repo
        .git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A merge of "side" into main that stops with: m both modified, d deleted by them, u deleted by
// us, and two look-alike names "a[1].txt" and "a1.txt" both modified.
void stopInAMerge(TempRepo& repo) {
    for (const char* name : {"m", "d", "u", "a[1].txt", "a1.txt"})
        repo.write(QString::fromUtf8(name), "base\n");
    repo.commit(QStringLiteral("base"));
    repo.branch(QStringLiteral("side"));
    for (const char* name : {"m", "d", "a[1].txt", "a1.txt"})
        repo.write(QString::fromUtf8(name), "ours\n");
    // main deletes u while side changes it, and the reverse holds for d; this yields the two kinds
    // of delete conflict.
    repo.remove(QStringLiteral("u"));
    repo.commit(QStringLiteral("ours"));
    repo.checkout(QStringLiteral("side"));
    for (const char* name : {"m", "u", "a[1].txt", "a1.txt"})
        repo.write(QString::fromUtf8(name), "theirs\n");
    repo.remove(QStringLiteral("d"));
    repo.commit(QStringLiteral("theirs"));
    repo.checkout(QStringLiteral("main"));
    // git merge exits with an error when it stops at conflicts, so the exception is the expected
    // outcome. The macro returns from the function on failure, which is why this helper has to be
    // void.
    QVERIFY_THROWS_EXCEPTION(
        GitError, repo.git({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("side")}));
}

} // namespace

class ConflictsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void takeSideForEachKind() {
        using Kind = ConflictedFile::Kind;
        struct Case {
            const char* path;
            Kind kind;
            ConflictSide side;
            std::optional<QByteArray> content; // absent: the file is removed
        };
        const QList<Case> cases{
            {"m", Kind::bothModified, ConflictSide::ours, "ours\n"},
            {"m", Kind::bothModified, ConflictSide::theirs, "theirs\n"},
            {"d", Kind::deletedByThem, ConflictSide::ours, "ours\n"},
            {"d", Kind::deletedByThem, ConflictSide::theirs, std::nullopt},
            {"u", Kind::deletedByUs, ConflictSide::ours, std::nullopt},
            {"u", Kind::deletedByUs, ConflictSide::theirs, "theirs\n"},
            {"a[1].txt", Kind::bothModified, ConflictSide::theirs, "theirs\n"},
        };
        // As a git path pattern, a[1].txt would also match a1.txt, so the path has to be taken
        // literally; the last check in the loop would notice a second file being resolved.
        for (const Case& test : cases) {
            TempRepo repo;
            stopInAMerge(repo);
            const QString path = QString::fromUtf8(test.path);
            QVERIFY(unmerged(repo).contains(path));
            repo.repository().takeSide(test.side, ConflictedFile{path, test.kind});
            QVERIFY2(!unmerged(repo).contains(path), test.path);
            QCOMPARE(repo.exists(path), test.content.has_value());
            if (test.content) QCOMPARE(repo.read(path), *test.content);
            // The look-alike name is untouched.
            QVERIFY(unmerged(repo).contains(QStringLiteral("a1.txt")));
        }
    }

    void takeSideStopsAtAFailedCheckout() {
        TempRepo repo;
        stopInAMerge(repo);
        // Claimed to exist on our side, but git has no such stage: checkout fails and nothing is added.
        QVERIFY_THROWS_EXCEPTION(
            GitError,
            repo.repository().takeSide(
                ConflictSide::ours, ConflictedFile{QStringLiteral("u"), ConflictedFile::Kind::bothModified}));
        // main deleted u, so the index holds a base stage and a theirs stage but none for ours.
        // The conflict outlives the failed call and can still be resolved.
        QVERIFY(unmerged(repo).contains(QStringLiteral("u")));
    }

    void markResolvedAndRestoreTouchOnlyTheirFile() {
        TempRepo repo;
        stopInAMerge(repo);
        const Repository repository = repo.repository();
        const QByteArray conflicted = repo.read(QStringLiteral("a[1].txt"));
        QVERIFY(conflicted.startsWith("<<<<<<< HEAD\n"));

        repo.write(QStringLiteral("a[1].txt"), "mine\n");
        repository.markResolved(QStringLiteral("a[1].txt"));
        QVERIFY(!unmerged(repo).contains(QStringLiteral("a[1].txt")));
        QVERIFY(unmerged(repo).contains(QStringLiteral("a1.txt")));

        // Marking the file resolved dropped its conflict stages from the index, yet the conflict
        // has to come back with both sides, replacing the "mine" written above.
        repository.restoreConflict(QStringLiteral("a[1].txt"));
        QVERIFY(unmerged(repo).contains(QStringLiteral("a[1].txt")));
        // git labels restored markers by their stages, not by the merge's names.
        const QByteArray restored = repo.read(QStringLiteral("a[1].txt"));
        QVERIFY(restored.startsWith("<<<<<<< ") && restored.contains("\nours\n=======\ntheirs\n>>>>>>> "));

        // A resolution by deleting the file is staged as a deletion.
        repo.remove(QStringLiteral("m"));
        repository.markResolved(QStringLiteral("m"));
        QVERIFY(!unmerged(repo).contains(QStringLiteral("m")));
        // Read as a pattern, * would match every file and end all remaining conflicts; as a
        // literal name it matches none, so the call throws.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.markResolved(QStringLiteral("*")));
    }

    void sidesOfAMergeCherryPickRevertAndStash() {
        TempRepo repo;
        stopInAMerge(repo);
        const Repository repository = repo.repository();
        QCOMPARE(repository.conflictSides(PendingOperation::merge()),
                 (ConflictSides{QStringLiteral("main"), QStringLiteral("side")}));
        // The argument selects the wording, not the repository: the merge is still in progress,
        // but without an operation the other side is called stash.
        QCOMPARE(repository.conflictSides(std::nullopt),
                 (ConflictSides{QStringLiteral("main"), QStringLiteral("stash")}));
        QCOMPARE(repository.conflictSides(std::nullopt).label(ConflictSide::theirs), QStringLiteral("stash"));

        // A commit that only a tag names is shown by its short hash.
        const QString sideTip = repo.git({QStringLiteral("rev-parse"), QStringLiteral("side")}).trimmed();
        const QString shortTip =
            repo.git({QStringLiteral("rev-parse"), QStringLiteral("--short"), sideTip}).trimmed();
        repo.git({QStringLiteral("tag"), QStringLiteral("v1"), QStringLiteral("side")});
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("side")});
        QCOMPARE(repository.conflictSides(PendingOperation::merge()).theirs, shortTip);

        // Neither CHERRY_PICK_HEAD nor REVERT_HEAD exists yet, so there is no commit to name and
        // the general wording is used.
        QCOMPARE(repository.conflictSides(PendingOperation::commit(CommitOperation::cherryPick)).theirs,
                 QStringLiteral("the picked commit"));
        QCOMPARE(repository.conflictSides(PendingOperation::commit(CommitOperation::revert)).theirs,
                 QStringLiteral("the revert"));
        for (const char* head : {"CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
            // The file object closes at the end of each pass, so its line is on disk before
            // conflictSides is asked again.
            QFile file(repo.file(QStringLiteral(".git/") + QString::fromUtf8(head)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(sideTip.toLatin1() + "\n");
        }
        QCOMPARE(repository.conflictSides(PendingOperation::commit(CommitOperation::cherryPick)),
                 (ConflictSides{QStringLiteral("main"), QStringLiteral("picked ") + shortTip}));
        QCOMPARE(repository.conflictSides(PendingOperation::commit(CommitOperation::revert)).theirs,
                 QStringLiteral("revert of ") + shortTip);

        // git refuses to move HEAD by checkout while files are unmerged, so the merge is ended
        // first. With no branch checked out, ours falls back to the plain word HEAD.
        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        QCOMPARE(repository.conflictSides(std::nullopt).ours, QStringLiteral("HEAD"));
        // The merged branch read from a remote-tracking ref loses its "remotes/".
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/feature"), sideTip});
        QCOMPARE(repository.revisionName(sideTip), std::optional<QString>(QStringLiteral("origin/feature")));
        QCOMPARE(repository.revisionName(QStringLiteral("nothing")), std::nullopt);
    }

    void sidesOfARebase() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "base\n");
        repo.branch(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("f"), "main\n");
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("f"), "topic\n");
        const Repository repository = repo.repository();
        // No rebase is running yet, so ours gets a general word and theirs is the checked-out
        // branch. In a rebase, ours is the branch being built on and theirs the commits being
        // replayed, the reverse of merging main into topic.
        QCOMPARE(repository.conflictSides(PendingOperation::rebase()),
                 (ConflictSides{QStringLiteral("upstream"), QStringLiteral("topic")}));
        // Both branches rewrote the single line of f, so replaying topic onto main has to stop.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.rebase(QStringLiteral("main")));
        QCOMPARE(repository.conflictSides(PendingOperation::rebase()),
                 (ConflictSides{QStringLiteral("main"), QStringLiteral("topic")}));
        // During a rebase HEAD is detached and git keeps the branch name in head-name. Once that
        // file is gone no name is left, and theirs becomes the general text.
        QFile::remove(*repository.rebaseState() + QStringLiteral("/head-name"));
        QCOMPARE(repository.conflictSides(PendingOperation::rebase()).theirs, QStringLiteral("your commit"));
    }
};

CORVASK_TEST_MAIN(ConflictsTest)
#include "test_conflicts.moc"
