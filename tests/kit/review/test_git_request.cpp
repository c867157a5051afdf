/*
 * Checks the exact wording of the requests that GitRequest builds for a merge, a rebase, a revert,
 * a cherry-pick and a failed pull. Each row of the data function builds a request at once and
 * stores it beside the text expected, so the test function has only two strings to compare. The
 * rows differ in what changes the wording: a branch or a detached HEAD, conflicts or none, a merge
 * commit or a plain one, and control characters in text taken from outside. A change to one word,
 * space or line end in a request fails its row.
 */
#include "kit/review/git_request.h"
#include "support/isolation.h"

using namespace corvask;

using Branch = std::optional<QString>;
using Conflicts = std::optional<QStringList>;

class GitRequestTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // This path lies under the home folder, so the requests must shorten it to ~/app. The rows
        // with /srv/x show that a path elsewhere is written out whole.
        const QString app = testing::home() + QStringLiteral("/app");
        // The sentence begins with a space because it follows the full stop of the one before it.
        // The two files of the conflict rows must come out joined by a comma and a space, in the
        // order of the list.
        const QString conflicts = QStringLiteral(" git expects conflicts in a.txt, b/c.txt. Keep what both "
                                                 "sides meant to do, and tell me what you "
                                                 "chose where they disagreed.");
        QTest::newRow("merge without conflicts")
            << GitRequest::merge("topic", QStringLiteral("main"), app, std::nullopt)
            << "Please merge topic into main, in the worktree at ~/app. Commit the merge when it is done, "
               "and do not push.\n";
        // An empty list must read just like no list at all, with no sentence on conflicts, and an
        // absent branch is written as HEAD.
        QTest::newRow("merge with an empty conflict list, detached")
            << GitRequest::merge("topic", std::nullopt, "/srv/x", QStringList())
            << "Please merge topic into HEAD, in the worktree at /srv/x. Commit the merge when it is done, "
               "and do not push.\n";
        QTest::newRow("merge with conflicts")
            << GitRequest::merge("topic", QStringLiteral("main"), app, QStringList{"a.txt", "b/c.txt"})
            << "Please merge topic into main, in the worktree at ~/app." + conflicts +
                   " Commit the merge when it is done, and do not push.\n";
        // A rebase request ends with "Do not push." alone, since it does not ask for a commit as
        // the others do.
        QTest::newRow("rebase without conflicts")
            << GitRequest::rebase(QStringLiteral("topic"), "origin/main", app, QStringList())
            << "Please rebase topic onto origin/main, in the worktree at ~/app. Do not push.\n";
        QTest::newRow("rebase of a detached HEAD with conflicts")
            << GitRequest::rebase(std::nullopt, "main", app, QStringList{"a.txt", "b/c.txt"})
            << "Please rebase HEAD onto main, in the worktree at ~/app." + conflicts + " Do not push.\n";
        // These phrases are passed to applyCommits as they stand. Ids are cut to seven characters,
        // so 0123456789abcdef becomes 0123456, and quotes within a subject are not escaped.
        const QString one = GitRequest::oneCommit(QStringLiteral("0123456789abcdef"), "Fix \"x\"");
        const QString range =
            GitRequest::commitRange(3, QStringLiteral("aaaaaaa111"), QStringLiteral("bbbbbbb222"));
        const QString tail = QStringLiteral(" Commit it when it is done, and do not push.\n");
        QTest::newRow("revert of one commit")
            << GitRequest::applyCommits(CommitOperation::revert, one, false, QStringLiteral("main"), app,
                                        std::nullopt)
            << "Please revert commit 0123456 (\"Fix \"x\"\") on main, in the worktree at ~/app." + tail;
        // The sentence on the first parent comes after the place and before the conflicts.
        QTest::newRow("revert of one merge commit, with conflicts")
            << GitRequest::applyCommits(CommitOperation::revert, one, true, QStringLiteral("main"), app,
                                        QStringList{"a.txt", "b/c.txt"})
            << "Please revert commit 0123456 (\"Fix \"x\"\") on main, in the worktree at ~/app. It is a "
               "merge commit: undo what it brought in, keeping its first parent." +
                   conflicts + tail;
        // The merge flag is true here too, but it changes the text of a revert only.
        QTest::newRow("cherry-pick of one merge commit says nothing of merges")
            << GitRequest::applyCommits(CommitOperation::cherryPick, one, true, QStringLiteral("main"), app,
                                        QStringList())
            << "Please cherry-pick commit 0123456 (\"Fix \"x\"\") onto main, in the worktree at ~/app." +
                   tail;
        // A cherry-pick goes "onto" its target where a revert is made "on" it. The first id of the
        // range is named as the commit before the three, not as one of them.
        QTest::newRow("cherry-pick of a range onto a detached HEAD")
            << GitRequest::applyCommits(CommitOperation::cherryPick, range, false, std::nullopt, "/srv/x",
                                        QStringList{"a.txt", "b/c.txt"})
            << "Please cherry-pick the 3 commits after aaaaaaa up to bbbbbbb onto HEAD, in the worktree at "
               "/srv/x." +
                   conflicts + tail;
        // Only the escape and the carriage return are dropped. The printable rest of the sequence
        // stays, so the subject ends up as a[201~b.
        QTest::newRow("a subject's controls are removed")
            << GitRequest::applyCommits(CommitOperation::revert,
                                        GitRequest::oneCommit(QStringLiteral("abcdef0"), "a\x1b[201~\rb"),
                                        false, QStringLiteral("main"), "/srv/x", std::nullopt)
            << "Please revert commit abcdef0 (\"a[201~b\") on main, in the worktree at /srv/x." + tail;
        // Git's message stands in a paragraph of its own, and this request has no line end at its
        // close, unlike the others.
        QTest::newRow("pull failure on a branch")
            << GitRequest::pullFailure(QStringLiteral("main"), app, "fatal: Not possible to fast-forward")
            << "`git pull --ff-only` failed in the worktree at ~/app (branch main):\n\nfatal: Not possible "
               "to fast-forward\n\nPlease look at the situation and bring the branch up to date with its "
               "upstream. If there are conflicts, resolve them and tell me what you decided.";
        // Without a branch this request says "detached", not HEAD, and the message loses its
        // controls just as a subject does.
        QTest::newRow("pull failure, detached, controls removed")
            << GitRequest::pullFailure(std::nullopt, "/srv/x", "bad\x1b[201~\rnews")
            << "`git pull --ff-only` failed in the worktree at /srv/x (branch detached):\n\nbad[201~news\n\n"
               "Please look at the situation and bring the branch up to date with its upstream. If there "
               "are conflicts, resolve them and tell me what you decided.";
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
CORVASK_TEST_MAIN(GitRequestTest)
#include "test_git_request.moc"
