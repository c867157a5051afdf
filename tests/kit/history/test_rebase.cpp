/*
 * Exercises rebase previews, real rebases and the ways out of a stopped one, using temporary git
 * repositories and comparing the answers with git's own log and state files. Many tests start from
 * divergeWithConflict, where rebasing topic onto main stops at the first commit; from there they
 * continue, skip or abort, and read rebaseState and rebaseProgress to see whether a session is
 * open. Others write the state folder by hand with makeFolder, to reach contents a real rebase
 * would hardly leave. The last tests cover the force push that follows a rewritten branch, which
 * is pinned to the remote tip seen earlier.
 */
#include "kit/git/repository.h"
#include "kit/history/rebase_preview.h"
#include "kit/history/rebase_progress.h"
#include "kit/history/rebase_state.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/commit_subjects.h"
#include "support/isolation.h"
#include "support/side_merge.h"
#include "support/temp_repo.h"

#include <QDir>

using namespace corvask;
using corvask::testing::mergeSideCommit;
using corvask::testing::subjects;
using corvask::testing::TempRepo;

namespace {

// Subjects come newest first, git log's own order, so expected lists read from the tip down to the
// base. This is the reverse of RebasePreview::replayed.
QStringList logSubjects(const TempRepo& repo, const QString& range = QStringLiteral("HEAD")) {
    return repo.git({QStringLiteral("log"), QStringLiteral("--format=%s"), range})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// main: base, main change to f. topic (checked out): topic change to f, then a new file g.
void divergeWithConflict(TempRepo& repo) {
    // Both branches change the single line of f from the same base, which guarantees the conflict.
    // The commit to g comes second so that a stopped rebase still has a step left: 1 of 2.
    repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
    repo.branch(QStringLiteral("topic"));
    repo.commitFile(QStringLiteral("f"), "main\n", QStringLiteral("main f"));
    repo.checkout(QStringLiteral("topic"));
    repo.commitFile(QStringLiteral("f"), "topic\n", QStringLiteral("topic f"));
    repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("topic g"));
}

// Maps file names to raw contents, which allows bytes that are not UTF-8. Existing folders are
// accepted by mkpath.
void makeFolder(const QString& path, const QMap<QString, QByteArray>& files) {
    QDir().mkpath(path);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(path + QLatin1Char('/') + it.key());
        // QVERIFY leaves this function with a plain return, so the helper must stay void; the
        // calling test is marked as failed but runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

// The hashes git's to-do list holds (picked already and still to pick) while a rebase is stopped.
QStringList pickedByGit(const TempRepo& repo) {
    QStringList hashes;
    // The file "done" is read first because it holds the earlier steps, so the result is in replay
    // order.
    for (const char* name : {"done", "git-rebase-todo"}) {
        const QString text =
            QString::fromUtf8(repo.read(QStringLiteral(".git/rebase-merge/") + QLatin1String(name)));
        // A line reads "pick", the hash, then more text, and section 1 is the hash. Comments and
        // other commands are dropped by the prefix test. The hash may be abbreviated, so compare
        // it as a prefix.
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QStringLiteral("pick "))) hashes << line.section(QLatin1Char(' '), 1, 1);
    }
    return hashes;
}

} // namespace

// Each test builds its own repositories, so they share nothing but the environment fixed in
// initTestCase.
class RebaseTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this once before the first test function.
    void initTestCase() {
        // An editor that fails: any command that opens one fails with it, as a user's exported
        // GIT_EDITOR would beat `-c core.editor`.
        Environment environment = ProcessEnvironment::current();
        // The program `false` does nothing but exit with an error, so a rebase step that tried to
        // open an editor would fail at once instead of waiting for input.
        environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("false"));
        ShellEnvironment::useFixed(environment);
    }

    void previewListsBothSidesAndTheConflict() {
        TempRepo repo;
        divergeWithConflict(repo);
        const RebasePreview preview = repo.repository().rebasePreview(QStringLiteral("main"));
        // Replayed commits are listed oldest first, the order in which git will pick them.
        QCOMPARE(subjects(preview.replayed),
                 QStringList({QStringLiteral("topic f"), QStringLiteral("topic g")}));
        QCOMPARE(subjects(preview.incoming), QStringList({QStringLiteral("main f")}));
        // The optional separates two answers: a list, possibly empty, is a prediction, while
        // nullopt means that none could be made.
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList({QStringLiteral("f")})));
    }

    void previewWithoutConflicts() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("other"), "x\n", QStringLiteral("main other"));
        repo.checkout(QStringLiteral("topic"));
        const Repository repository = repo.repository();
        // Nothing of its own yet: no merge to predict.
        RebasePreview preview = repository.rebasePreview(QStringLiteral("main"));
        QVERIFY(preview.replayed.isEmpty());
        // The topic branch still points at base, so main's one commit is incoming and there is
        // nothing to replay.
        QCOMPARE(preview.incoming.size(), 1);
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList()));

        repo.commitFile(QStringLiteral("f"), "topic\n", QStringLiteral("topic f"));
        // The same Repository object is asked again after a new commit, so an answer kept from the
        // first call would fail here.
        preview = repository.rebasePreview(QStringLiteral("main"));
        QCOMPARE(preview.replayed.size(), 1);
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList()));

        // Already on top of the target: nothing incoming.
        preview = repository.rebasePreview(QStringLiteral("main~1"));
        // main~1 is base, which topic already contains, so the target has nothing to add.
        QVERIFY(preview.incoming.isEmpty());
        QCOMPARE(preview.conflicts, std::optional<QStringList>(QStringList()));
    }

    // The preview counts what git's to-do list will hold: a merge is flattened into the commits it
    // brought in, a commit whose change main has already is skipped, and one that starts empty is kept
    // even though main has an empty one too.
    void previewPicksWhatGitsToDoListPicks() {
        TempRepo repo;
        divergeWithConflict(repo); // topic: "topic f" (which conflicts), "topic g"
        // A commit without changes. It has to survive the comparison with main, although main gets
        // an empty commit of its own below.
        repo.commit(QStringLiteral("topic empty"));
        mergeSideCommit(repo, QStringLiteral("side"), QStringLiteral("s"), QStringLiteral("side s"));
        repo.commitFile(QStringLiteral("k"), "k\n", QStringLiteral("topic k"));
        repo.checkout(QStringLiteral("main"));
        // Adds g with the same content as "topic g" under another message, so the two match by
        // change and not by hash or subject.
        repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("main g, as topic's"));
        repo.commit(QStringLiteral("main empty"));
        repo.checkout(QStringLiteral("topic"));

        const RebasePreview preview = repo.repository().rebasePreview(QStringLiteral("main"));
        QCOMPARE(subjects(preview.replayed),
                 QStringList({QStringLiteral("topic f"), QStringLiteral("topic empty"),
                              QStringLiteral("side s"), QStringLiteral("topic k")}));
        // Topic has six commits of its own: four to replay, one merge that is flattened and one,
        // "topic g", whose change main already has.
        QCOMPARE(preview.replayedCount, 4);
        QCOMPARE(preview.flattenedMerges, 1);
        QCOMPARE(preview.alreadyOnTarget, 1);

        // git stops at the first pick's conflict, its to-do list written out.
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().rebase(QStringLiteral("main")));
        const QStringList picked = pickedByGit(repo);
        // Sizes are compared before the loop, which indexes preview.replayed by the position in
        // git's list and would otherwise risk running past its end.
        QCOMPARE(picked.size(), preview.replayedCount);
        for (qsizetype i = 0; i < picked.size(); ++i)
            QVERIFY2(preview.replayed[i].hash.startsWith(picked[i]), qPrintable(picked.join(u' ')));
        // Closes the session that the expected conflict left open.
        repo.repository().rebaseAbort();
    }

    void previewOfUnrelatedHistoriesHasNoPrediction() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "a\n");
        // An orphan branch starts a new root commit, so it shares no ancestor with main.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                  QStringLiteral("other")});
        repo.commitFile(QStringLiteral("f"), "b\n");
        const RebasePreview preview = repo.repository().rebasePreview(QStringLiteral("main"));
        QCOMPARE(preview.replayed.size(), 1);
        QCOMPARE(preview.incoming.size(), 1);
        // Without a common ancestor there is no merge base to predict from. This must not be
        // reported as an empty list, which would promise a rebase without conflicts.
        QCOMPARE(preview.conflicts, std::nullopt);
    }

    void previewOfAnUnknownTargetThrows() {
        TempRepo repo;
        repo.commit();
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().rebasePreview(QStringLiteral("nowhere")));
    }

    void previewReadsAtMostAThousandCommitsASide() {
        TempRepo repo;
        repo.commit(QStringLiteral("base"));
        // Builds 1001 commits as one fast-import stream, so a single git process creates them
        // instead of one or more per commit.
        QByteArray stream;
        for (int i = 0; i < 1001; ++i) {
            const QByteArray message = QByteArray::number(i);
            // The data line must state the exact byte length of the message: 1 for "0", 4 for
            // "1000". Times rise by one second per commit, which keeps the order by date
            // unambiguous. The first commit names its parent with "from"; later ones follow the
            // branch's previous commit.
            stream += "commit refs/heads/long\ncommitter A <a@b> " + QByteArray::number(1700000000 + i) +
                      " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
            if (i == 0) stream += "from refs/heads/main\n";
        }
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, QString::fromLatin1(stream));
        const RebasePreview preview = repo.repository().rebasePreview(QStringLiteral("long"));
        // The limit cuts off the oldest commit. Incoming commits are listed newest first, so
        // "1000" leads and "0" is missing.
        QCOMPARE(preview.incoming.size(), 1000);
        QCOMPARE(preview.incoming.first().subject, QStringLiteral("1000"));

        // The other way round the newest thousand are listed, oldest first, and all are counted.
        repo.checkout(QStringLiteral("long"));
        const RebasePreview back = repo.repository().rebasePreview(QStringLiteral("main"));
        QCOMPARE(back.replayed.size(), 1000);
        // The count is separate from the list: 1001 commits will be replayed although 1000 are
        // listed. Again "0" is the one left out, so the list runs from "1" to "1000".
        QCOMPARE(back.replayedCount, 1001);
        QCOMPARE(back.replayed.first().subject, QStringLiteral("1"));
        QCOMPARE(back.replayed.last().subject, QStringLiteral("1000"));
    }

    void stopsAtAConflictAndContinuesAfterTheResolution() {
        TempRepo repo;
        divergeWithConflict(repo);
        const Repository repository = repo.repository();
        QCOMPARE(repository.rebaseState(), std::nullopt);
        // A stop at a conflict is reported as GitError, yet the session stays open; callers have
        // to ask rebaseState to tell it from a rebase that did not start.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.rebase(QStringLiteral("main")));

        const std::optional<QString> state = repository.rebaseState();
        QCOMPARE(state, std::optional<QString>(repo.path() + QStringLiteral("/.git/rebase-merge")));
        const std::optional<RebaseProgress> progress = repository.rebaseProgress();
        QVERIFY(progress);
        // Steps count from 1 and include the stopped one: "topic f" is step 1 and "topic g" is
        // step 2.
        QCOMPARE(progress->step, 1);
        QCOMPARE(progress->total, 2);

        repo.write(QStringLiteral("f"), "resolved\n");
        // Staging f is what marks the conflict as resolved for git; continuing without it would be
        // refused.
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        // Must commit with the existing message, because the editor set in initTestCase fails when
        // opened.
        repository.rebaseContinue();
        QCOMPARE(repository.rebaseState(), std::nullopt);
        QCOMPARE(repository.rebaseProgress(), std::nullopt);
        QCOMPARE(logSubjects(repo), QStringList({QStringLiteral("topic g"), QStringLiteral("topic f"),
                                                 QStringLiteral("main f"), QStringLiteral("base")}));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("resolved\n"));
        // HEAD is detached while git replays commits, so this checks that the branch is checked
        // out again at the end.
        QCOMPARE(repository.currentBranch(), std::optional<QString>(QStringLiteral("topic")));
    }

    void skipDropsTheStoppedCommit() {
        TempRepo repo;
        divergeWithConflict(repo);
        const Repository repository = repo.repository();
        QVERIFY_THROWS_EXCEPTION(GitError, repository.rebase(QStringLiteral("main")));
        // Drops "topic f" and goes on with "topic g", which applies cleanly, so the rebase
        // finishes within this call.
        repository.rebaseSkip();
        QCOMPARE(repository.rebaseState(), std::nullopt);
        QCOMPARE(logSubjects(repo),
                 QStringList({QStringLiteral("topic g"), QStringLiteral("main f"), QStringLiteral("base")}));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("main\n"));
    }

    void abortRestoresTheBranchAndAutostashedChanges() {
        TempRepo repo;
        divergeWithConflict(repo);
        const QString before = repo.head();
        // The edit is to a tracked file, which makes git refuse a rebase unless the change is
        // stashed first.
        repo.write(QStringLiteral("g"), "uncommitted\n");
        const Repository repository = repo.repository();
        QVERIFY_THROWS_EXCEPTION(GitError, repository.rebase(QStringLiteral("main")));
        repository.rebaseAbort();
        QCOMPARE(repository.rebaseState(), std::nullopt);
        QCOMPARE(repo.head(), before);
        // The edit has to come back after the abort; the committed content would be "g" here.
        QCOMPARE(repo.read(QStringLiteral("g")), QByteArray("uncommitted\n"));
        // With the session closed, a second abort has nothing to act on and must throw.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.rebaseAbort());
    }

    void cleanRebaseKeepsUncommittedChanges() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("other"), "x\n", QStringLiteral("main other"));
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("topic g"));
        // Main's new commit does not touch f, so the stashed edit can be put back without a
        // conflict.
        repo.write(QStringLiteral("f"), "dirty\n");
        repo.repository().rebase(QStringLiteral("main"));
        QCOMPARE(logSubjects(repo), QStringList({QStringLiteral("topic g"), QStringLiteral("main other"),
                                                 QStringLiteral("base")}));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("dirty\n"));
    }

    void stateOfALinkedWorktreeIsItsOwn() {
        TempRepo repo;
        divergeWithConflict(repo);
        // git refuses to check out one branch in two worktrees, so the main one has to leave topic
        // first.
        repo.checkout(QStringLiteral("main"));
        // This path lies beside the temporary repository and not inside it, which is why the test
        // removes the folder itself at the end.
        const QString linked = repo.path() + QStringLiteral("-linked");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), linked,
                  QStringLiteral("topic")});
        const Repository worktree(linked);
        QVERIFY_THROWS_EXCEPTION(GitError, worktree.rebase(QStringLiteral("main")));

        const std::optional<QString> state = worktree.rebaseState();
        QVERIFY(state);
        // git keeps a linked worktree's own state under .git/worktrees, so joining
        // ".git/rebase-merge" to the main folder would look in the wrong place.
        QVERIFY(state->startsWith(repo.path() + QStringLiteral("/.git/worktrees/")));
        QVERIFY(state->endsWith(QStringLiteral("/rebase-merge")));
        const std::optional<RebaseProgress> progress = worktree.rebaseProgress();
        QVERIFY(progress);
        QCOMPARE(progress->step, 1);
        QCOMPARE(progress->total, 2);
        // The main worktree shares the history but must not report the other one's rebase as its
        // own.
        QCOMPARE(repo.repository().rebaseState(), std::nullopt);

        worktree.rebaseAbort();
        QDir(linked).removeRecursively();
    }

    void progressFromTheStateFiles() {
        // One row of the table: the state files to write and the progress they should give, with
        // nullopt where the files cannot be read as progress.
        struct Case {
            const char* name;
            QMap<QString, QByteArray> files;
            std::optional<RebaseProgress> progress;
        };
        const QString stopped = QStringLiteral("0123456789012345678901234567890123456789");
        // Both numbers must be whole decimal integers once outer blanks are trimmed: " 5 " gives 5
        // and "+4" gives 4, while "2x", "1 2" and "0x1" are rejected. Range is not judged, so an
        // end of -1 is passed on. The largest signed 64-bit value is accepted, and one more
        // overflows and gives no progress. A missing stopped-sha leaves just that field empty.
        const QList<Case> cases{
            {"whole",
             {{"msgnum", "2\n"}, {"end", " 5 \n"}, {"stopped-sha", stopped.toLatin1() + "\n"}},
             RebaseProgress{2, 5, stopped}},
            {"not stopped", {{"msgnum", "1"}, {"end", "3"}}, RebaseProgress{1, 3, std::nullopt}},
            {"signs", {{"msgnum", "+4"}, {"end", "-1"}}, RebaseProgress{4, -1, std::nullopt}},
            {"no end", {{"msgnum", "2"}}, std::nullopt},
            {"no step", {{"end", "2"}}, std::nullopt},
            {"empty step", {{"msgnum", ""}, {"end", "2"}}, std::nullopt},
            {"text", {{"msgnum", "2x"}, {"end", "2"}}, std::nullopt},
            {"inner blank", {{"msgnum", "1 2"}, {"end", "2"}}, std::nullopt},
            {"sign alone", {{"msgnum", "+"}, {"end", "2"}}, std::nullopt},
            {"hex", {{"msgnum", "0x1"}, {"end", "2"}}, std::nullopt},
            {"too large", {{"msgnum", "1"}, {"end", "9223372036854775808"}}, std::nullopt},
            {"largest",
             {{"msgnum", "1"}, {"end", "9223372036854775807"}},
             RebaseProgress{1, 9223372036854775807, std::nullopt}},
            {"not UTF-8", {{"msgnum", "\xff"}, {"end", "2"}}, std::nullopt},
        };
        for (const Case& test : cases) {
            // A fresh repository per row keeps files from an earlier row out of the way; a
            // leftover "end" would make the "no end" case read a number.
            TempRepo repo;
            repo.commit();
            makeFolder(repo.file(QStringLiteral(".git/rebase-apply")), test.files);
            const std::optional<RebaseProgress> progress = repo.repository().rebaseProgress();
            // Fails with the row's name, since a plain comparison would not tell which row was
            // wrong.
            if (progress != test.progress) QFAIL(test.name);
        }
    }

    void mergeFolderWinsOverApplyFolder() {
        TempRepo repo;
        repo.commit();
        // With just this folder present it is the answer, which shows that the later change comes
        // from the merge folder appearing beside it.
        makeFolder(repo.file(QStringLiteral(".git/rebase-apply")),
                   {{QStringLiteral("msgnum"), "1"}, {QStringLiteral("end"), "9"}});
        QCOMPARE(repo.repository().rebaseState(),
                 std::optional<QString>(repo.file(QStringLiteral(".git/rebase-apply"))));
        makeFolder(repo.file(QStringLiteral(".git/rebase-merge")),
                   {{QStringLiteral("msgnum"), "2"}, {QStringLiteral("end"), "3"}});
        QCOMPARE(repo.repository().rebaseState(),
                 std::optional<QString>(repo.file(QStringLiteral(".git/rebase-merge"))));
        // The totals differ, 9 and 3, so the number reveals which folder the progress was read
        // from.
        QCOMPARE(repo.repository().rebaseProgress()->total, 3);
        // Outside a repository there is no state at all.
        QCOMPARE(Repository(repo.file(QStringLiteral("missing"))).rebaseState(), std::nullopt);
    }

    void stateFilesAreTrimmedAndMissingOnesAbsent() {
        TempRepo repo;
        const QString folder = repo.file(QStringLiteral("state"));
        makeFolder(folder,
                   {{QStringLiteral("head-name"), " refs/heads/topic\n\n"}, {QStringLiteral("empty"), ""}});
        // Blanks and newlines are removed at both ends, so callers can use the value directly as a
        // ref name.
        QCOMPARE(readStateFile(QStringLiteral("head-name"), folder),
                 std::optional<QString>(QStringLiteral("refs/heads/topic")));
        // An empty file yields an empty string inside the optional, while a missing file yields
        // nullopt. QString compares null and empty as equal, so just the presence matters here.
        QCOMPARE(readStateFile(QStringLiteral("empty"), folder), std::optional<QString>(QString()));
        QCOMPARE(readStateFile(QStringLiteral("onto"), folder), std::nullopt);
    }

    void forcePushIsRefusedWhenTheRemoteMovedAfterThePreview() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "one\n");
        auto remote = repo.addBareRemote();
        // Setting the upstream is what gives upstreamTip a branch to read.
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        const Repository repository = repo.repository();
        // Stands for the tip shown to the user in the preview; the push below is tied to this
        // value.
        const std::optional<QString> seen = repository.upstreamTip();
        QCOMPARE(seen, std::optional<QString>(repo.head()));

        // Someone else pushes; a fetch moves the remote-tracking branch, so an unpinned lease
        // would pass.
        TempRepo other(TempRepo::Options{false, false, {}});
        other.git({QStringLiteral("clone"), QStringLiteral("--quiet"), remote->path(), QStringLiteral(".")});
        const QString theirs = other.commitFile(QStringLiteral("theirs"), "x\n");
        other.git(
            {QStringLiteral("push"), QStringLiteral("--quiet"), remote->path(), QStringLiteral("main")});
        repo.git({QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});

        // Amending replaces the pushed commit, so an ordinary push would not be a fast-forward.
        repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"),
                  QStringLiteral("-m"), QStringLiteral("rewritten")});
        // The lease expects the old tip, but the remote now holds the other commit, so git refuses
        // the push.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.forcePush(*seen));
        // Asks the remote itself, since the local tracking branch would not prove that the other
        // commit survived.
        QCOMPARE(remote->git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed(), theirs);

        // Pinned to what is there now, the push goes through.
        repository.forcePush(*repository.upstreamTip());
        QCOMPARE(remote->git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed(), repo.head());
    }

    void upstreamTipIsAbsentWithoutUpstream() {
        TempRepo repo;
        repo.commit();
        // A branch without an upstream is a normal state, reported as nullopt and not as an
        // exception, so test the result before dereferencing it for forcePush.
        QCOMPARE(repo.repository().upstreamTip(), std::nullopt);
    }
};

// The generated .moc is included after the class because Q_OBJECT is used in a .cpp file.
CORVASK_TEST_MAIN(RebaseTest)
#include "test_rebase.moc"
