/*
 * Checks cherry-picks and reverts from start to finish: how a span of commits is described, what a
 * preview predicts, what performing it does to the branch, index and files, and how a stopped
 * operation is recognised and aborted. The tests that need a repository build a small history in a
 * TempRepo, call Repository on it, then read the result back through git or the files themselves.
 * CommitSpan is the value passed between these steps: it says which commits are meant for both the
 * preview and the real run. A few tests depend on which branch is checked out, because the
 * operations apply onto the current HEAD.
 */
#include "kit/git/repository.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/commit_span.h"
#include "kit/history/pending_operation.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFile>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Subjects come newest first, as git log prints them, so first() is the commit just made. Skipping
// empty parts drops the piece after a trailing newline, but it would also hide a commit with an
// empty subject.
QStringList logSubjects(const TempRepo& repo) {
    return repo.git({QStringLiteral("log"), QStringLiteral("--format=%s")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Both ends are included: from 3 to 4 gives "3\n4\n". If from is above to, the result is empty.
QByteArray numberedLines(int from, int to) {
    QByteArray text;
    for (int i = from; i <= to; ++i)
        text += QByteArray::number(i) + "\n";
    return text;
}

// Paths in the index that differ from HEAD, one per line. Trimming lets a single staged path be
// compared directly with its name, and a clean index gives an empty string.
QString staged(const TempRepo& repo) {
    return repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
        .trimmed();
}

// main: base f; a side commit on "side" changes f's first line; main changes it otherwise.
struct Diverged {
    // What commitFile returned for the commit on "side"; the tests pass it to
    // CommitSpan::fromCommit as the commit to pick.
    QString side;
};

// The branch is made before main's second commit, so "main f" and "side f" both have "base" as
// parent and rewrite the same line: "one" becomes "ONE" on one side and "uno" on the other. It
// ends on main, so picking the side commit onto HEAD must conflict in f.
Diverged divergeOnTheFirstLine(TempRepo& repo) {
    repo.commitFile(QStringLiteral("f"), "one\ntwo\n", QStringLiteral("base"));
    repo.branch(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("f"), "ONE\ntwo\n", QStringLiteral("main f"));
    repo.checkout(QStringLiteral("side"));
    const QString side = repo.commitFile(QStringLiteral("f"), "uno\ntwo\n", QStringLiteral("side f"));
    repo.checkout(QStringLiteral("main"));
    return {side};
}

// Fakes the state files git keeps under .git, replacing earlier content. The file is closed when
// the QFile goes out of scope, so the content is on disk before the caller next asks the
// repository.
void writeGitFile(const TempRepo& repo, const QString& name, const QByteArray& content) {
    QFile file(repo.file(QStringLiteral(".git/") + name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// State is not shared between the slots: those that need a repository create their own, so they
// can run alone or in any order.
class CommitOperationsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A single commit is diffed from its first parent, "abc^1", but handed on as plain "abc". A
    // range is handed on as "a..b", which in git leaves out a itself, so the start is the commit
    // before the first one wanted.
    void spans() {
        const CommitSpan one = CommitSpan::fromCommit(QStringLiteral("abc"), true);
        QCOMPARE(one,
                 (CommitSpan{QStringLiteral("abc^1"), QStringLiteral("abc"), {QStringLiteral("abc")}, true}));
        const CommitSpan range = CommitSpan::fromStart(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(range,
                 (CommitSpan{QStringLiteral("a"), QStringLiteral("b"), {QStringLiteral("a..b")}, false}));
    }

    // A numstat line is added count, deleted count and path, separated by tabs. A revert undoes
    // the change, so its counts trade places: 10 and 2 become 2 and 10. Binary files print "-" for
    // both counts, read here as 0. Only the first two tabs separate fields, so a path may contain
    // tabs itself, and a line without a path gives no file.
    void numstatLines() {
        struct Case {
            const char* line;
            CommitOperation operation;
            std::optional<ChangedFile> file;
        };
        const QList<Case> cases{
            {"10\t2\tsrc/a.c", CommitOperation::cherryPick, ChangedFile{QStringLiteral("src/a.c"), 10, 2}},
            {"10\t2\tsrc/a.c", CommitOperation::revert, ChangedFile{QStringLiteral("src/a.c"), 2, 10}},
            {"-\t-\timage.png", CommitOperation::cherryPick, ChangedFile{QStringLiteral("image.png"), 0, 0}},
            {"1\t0\twith\ttab", CommitOperation::cherryPick, ChangedFile{QStringLiteral("with\ttab"), 1, 0}},
            {"1\t2", CommitOperation::cherryPick, std::nullopt},
            {"", CommitOperation::cherryPick, std::nullopt},
        };
        for (const Case& test : cases)
            QCOMPARE(ChangedFile::fromNumstat(QString::fromUtf8(test.line), test.operation), test.file);
    }

    void previewOfARevertSwapsTheCountsAndAppliesCleanly() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), numberedLines(1, 4), QStringLiteral("base"));
        const QString change = repo.commitFile(
            QStringLiteral("f"), numberedLines(3, 4) + numberedLines(100, 109), QStringLiteral("change"));
        repo.commitFile(QStringLiteral("g"), "later\n");
        const CommitOperationPreview preview = repo.repository().commitOperationPreview(
            CommitOperation::revert, CommitSpan::fromCommit(change, false));
        QCOMPARE(preview.files, QList<ChangedFile>({ChangedFile{QStringLiteral("f"), 2, 10}}));
        // An empty list means a prediction was made and found no conflicts, which differs from
        // nullopt, where no prediction was possible.
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList()));
    }

    void previewOfACherryPickNamesTheConflicts() {
        TempRepo repo;
        const Diverged diverged = divergeOnTheFirstLine(repo);
        const Repository repository = repo.repository();
        const CommitOperationPreview preview = repository.commitOperationPreview(
            CommitOperation::cherryPick, CommitSpan::fromCommit(diverged.side, false));
        QCOMPARE(preview.files, QList<ChangedFile>({ChangedFile{QStringLiteral("f"), 1, 1}}));
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList({QStringLiteral("f")})));
        // Nothing was written: the work tree and index are as they were.
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("ONE\ntwo\n"));
        QCOMPARE(repository.pendingOperation(), std::nullopt);

        // Reverting main's own change onto main applies cleanly.
        const CommitOperationPreview revert = repository.commitOperationPreview(
            CommitOperation::revert, CommitSpan::fromCommit(repo.head(), false));
        QCOMPARE(revert.conflicts, std::optional<QStringList>(QStringList()));

        // With no commit on the branch there is nothing to apply onto: no prediction.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                  QStringLiteral("empty")});
        // The file list comes from the span's own diff and needs no HEAD, so it still has its one
        // entry on the unborn branch.
        const CommitOperationPreview unborn = repository.commitOperationPreview(
            CommitOperation::cherryPick, CommitSpan::fromCommit(diverged.side, false));
        QCOMPARE(unborn.files.size(), 1);
        QCOMPARE(unborn.conflicts, std::nullopt);
    }

    // The span starts at the commit's "^1", which names nothing for a root, so the preview reports
    // a GitError instead of an empty result.
    void previewOfAnUnknownSpanThrows() {
        TempRepo repo;
        const QString root = repo.commit();
        // A root commit has no first parent to diff against.
        QVERIFY_THROWS_EXCEPTION(
            GitError, repo.repository().commitOperationPreview(CommitOperation::cherryPick,
                                                               CommitSpan::fromCommit(root, false)));
    }

    // The two last arguments of perform choose the landing: true with nullopt keeps one commit per
    // source commit, true with a message makes a single commit, and false leaves the changes in
    // the index. The hard resets to mainHead give the later landings the same starting point.
    void landings() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("base"), "b\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("side"));
        repo.checkout(QStringLiteral("side"));
        const QString first = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("add a"));
        const QString second = repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("add b"));
        repo.checkout(QStringLiteral("main"));
        const QString mainHead = repo.head();
        const Repository repository = repo.repository();
        // Starting at mainHead, which is excluded, the range holds exactly "add a" and "add b".
        const CommitSpan range = CommitSpan::fromStart(mainHead, second);

        // One commit per commit, each noting its source.
        repository.perform(CommitOperation::cherryPick, range, true, std::nullopt);
        QCOMPARE(logSubjects(repo),
                 QStringList({QStringLiteral("add b"), QStringLiteral("add a"), QStringLiteral("base")}));
        QVERIFY(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%b")})
                    .contains(QStringLiteral("cherry picked from commit ") + second));

        // One commit for the whole span, with the caller's message.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), mainHead});
        repository.perform(CommitOperation::cherryPick, range, true, QStringLiteral("both at once"));
        QCOMPARE(logSubjects(repo), QStringList({QStringLiteral("both at once"), QStringLiteral("base")}));
        QVERIFY(repo.exists(QStringLiteral("a")) && repo.exists(QStringLiteral("b")));

        // Reverted as one commit too.
        repository.perform(CommitOperation::revert, CommitSpan::fromCommit(repo.head(), false), true,
                           QStringLiteral("undo both"));
        QCOMPARE(logSubjects(repo).first(), QStringLiteral("undo both"));
        QVERIFY(!repo.exists(QStringLiteral("a")));

        // Left staged: no commit, the message ignored.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), mainHead});
        // A message is passed on purpose, to show that it does not cause a commit when committing
        // is off.
        repository.perform(CommitOperation::cherryPick, CommitSpan::fromCommit(first, false), false,
                           QStringLiteral("ignored"));
        QCOMPARE(repo.head(), mainHead);
        QCOMPARE(staged(repo), QStringLiteral("a"));
        QCOMPARE(repository.pendingOperation(), std::nullopt);
    }

    // git refuses a committing pick over staged work; the one-commit landing commits the whole index,
    // so it must refuse too rather than take that work into the commit.
    void oneCommitLandingLeavesStagedWorkOutOfIt() {
        // The staged file f and the picked file g do not overlap, so the pick has no content
        // conflict; the refusal has to come from the index not matching HEAD. The checks after it
        // make sure the refusal changed nothing: same HEAD, same staged path, no g, and f's edited
        // text intact.
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "f\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("side"));
        repo.checkout(QStringLiteral("side"));
        const QString picked = repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("add g"));
        repo.checkout(QStringLiteral("main"));
        const QString head = repo.head();
        repo.write(QStringLiteral("f"), "work in progress\n");
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        const Repository repository = repo.repository();
        QVERIFY_THROWS_EXCEPTION(Error, repository.perform(CommitOperation::cherryPick,
                                                           CommitSpan::fromCommit(picked, false), true,
                                                           QStringLiteral("picked g")));
        QCOMPARE(repo.head(), head);
        QCOMPARE(staged(repo), QStringLiteral("f"));
        QVERIFY(!repo.exists(QStringLiteral("g")));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("work in progress\n"));
    }

    // The true given to fromCommit selects the first parent as the mainline, which here is main.
    // Undoing the merge relative to it removes what "side" brought in and keeps main's own file;
    // git refuses to revert a merge when no mainline is named.
    void revertOfAMergeFollowsTheMainline() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("base"), "b\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("side"));
        repo.checkout(QStringLiteral("side"));
        repo.commitFile(QStringLiteral("side"), "s\n", QStringLiteral("side"));
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("main"), "m\n", QStringLiteral("main"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("--no-edit"), QStringLiteral("side")});
        const QString merge = repo.head();
        repo.repository().perform(CommitOperation::revert, CommitSpan::fromCommit(merge, true), true,
                                  std::nullopt);
        QVERIFY(!repo.exists(QStringLiteral("side")));
        QVERIFY(repo.exists(QStringLiteral("main")));
        QVERIFY(logSubjects(repo).first().startsWith(QStringLiteral("Revert")));
    }

    // A conflict throws but leaves the operation open in the repository, so pendingOperation can
    // name it and abortOperation must be given the matching kind. Aborting brings HEAD back to
    // where it was.
    void aStopAtAConflictIsPendingUntilAborted() {
        TempRepo repo;
        const Diverged diverged = divergeOnTheFirstLine(repo);
        const Repository repository = repo.repository();
        const QString before = repo.head();
        QVERIFY_THROWS_EXCEPTION(GitError, repository.perform(CommitOperation::cherryPick,
                                                              CommitSpan::fromCommit(diverged.side, false),
                                                              true, std::nullopt));
        QCOMPARE(repository.pendingOperation(), PendingOperation::commit(CommitOperation::cherryPick));
        repository.abortOperation(CommitOperation::cherryPick);
        QCOMPARE(repository.pendingOperation(), std::nullopt);
        QCOMPARE(repo.head(), before);

        // A revert of main's change on top of a later change to the same line.
        const QString mainChange = repo.head();
        // The revert wants to turn "ONE" back into "one", but the line now reads "eins", so it
        // must stop at a conflict.
        repo.commitFile(QStringLiteral("f"), "eins\ntwo\n", QStringLiteral("later"));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.perform(CommitOperation::revert,
                                                              CommitSpan::fromCommit(mainChange, false), true,
                                                              std::nullopt));
        QCOMPARE(repository.pendingOperation(), PendingOperation::commit(CommitOperation::revert));
        repository.abortOperation(CommitOperation::revert);
        QCOMPARE(repository.pendingOperation(), std::nullopt);
        // The revert was already aborted, so there is nothing left to abort and a second call
        // fails.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.abortOperation(CommitOperation::revert));
    }

    // The state files pile up instead of being replaced, so each new answer shows which kind wins
    // over those already present: rebase over merge, merge over revert, revert over cherry-pick.
    // An empty rebase-apply directory is enough to count as a rebase.
    void pendingOperationPrecedence() {
        TempRepo repo;
        const QByteArray head = repo.commit().toLatin1() + "\n";
        const Repository repository = repo.repository();
        writeGitFile(repo, QStringLiteral("CHERRY_PICK_HEAD"), head);
        QCOMPARE(repository.pendingOperation(), PendingOperation::commit(CommitOperation::cherryPick));
        writeGitFile(repo, QStringLiteral("REVERT_HEAD"), head);
        QCOMPARE(repository.pendingOperation(), PendingOperation::commit(CommitOperation::revert));
        writeGitFile(repo, QStringLiteral("MERGE_HEAD"), head);
        QCOMPARE(repository.pendingOperation(), PendingOperation::merge());
        QDir().mkpath(repo.file(QStringLiteral(".git/rebase-apply")));
        QCOMPARE(repository.pendingOperation(), PendingOperation::rebase());
        // A head file that names no commit counts as nothing.
        TempRepo broken;
        broken.commit();
        // Its presence alone is not enough: the content has to resolve to a commit, unlike the
        // real hash used above.
        writeGitFile(broken, QStringLiteral("MERGE_HEAD"), "not a commit\n");
        QCOMPARE(broken.repository().pendingOperation(), std::nullopt);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
CORVASK_TEST_MAIN(CommitOperationsTest)
#include "test_commit_operations.moc"
