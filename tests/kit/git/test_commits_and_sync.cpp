/*
 * Runs Repository's commands for commits, remotes, revisions, stashes and worktrees against real
 * temporary repositories. TempRepo sets up the state with plain git commands, Repository performs
 * the step under test, and the result is read back through either of them. Failing commands are
 * expected to throw GitError, whereas several lookups answer with an empty value when a name does
 * not exist. Steps within a test build on each other, so their order matters.
 */
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Lists the branches that have arrived in a remote. Empty parts are skipped, so a remote without
// branches gives an empty list and not one empty name.
QStringList remoteBranches(const TempRepo& remote) {
    return remote
        .git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:short)"),
              QStringLiteral("refs/heads")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Asks for the upstream of the branch that is checked out, so the repository must be on the branch
// in question.
QString upstreamOf(const TempRepo& repo) {
    return repo
        .git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("@{upstream}")})
        .trimmed();
}

} // namespace

class CommitsAndSyncTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void commitAmendAndUndo() {
        TempRepo repo;
        const Repository repository = repo.repository();
        // Before the first commit there is neither something to undo nor a message, and both
        // questions are answered without throwing.
        QVERIFY(!repository.canUndoLastCommit());
        QCOMPARE(repository.lastCommitMessage(), std::nullopt);

        repo.write(QStringLiteral("a"), "1\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a")});
        // Lines that start with "#" are the user's, not comments.
        repository.commit(QStringLiteral("\n#42 first\n\nbody with 'quotes' and $HOME\n\n"), false);
        // Blank lines around the message are dropped, the one inside it stays, and quotes and
        // $HOME arrive unchanged, as no shell expands them.
        QCOMPARE(repository.lastCommitMessage(), QStringLiteral("#42 first\n\nbody with 'quotes' and $HOME"));
        // The first commit has no parent to go back to, so it cannot be undone.
        QVERIFY(!repository.canUndoLastCommit());
        QVERIFY_THROWS_EXCEPTION(GitError, repository.commit(QStringLiteral("nothing staged"), false));

        repo.write(QStringLiteral("b"), "1\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b")});
        repository.commit(QStringLiteral("second"), false);
        const QString second = repo.head();
        // The last argument true amends. Nothing new is staged here, which a plain commit would
        // refuse, as shown above.
        repository.commit(QStringLiteral("second, reworded"), true);
        QVERIFY(repo.head() != second);
        QCOMPARE(repository.lastCommitMessage(), QStringLiteral("second, reworded"));
        // The amended commit still has the first one as its parent, so it can be undone.
        QVERIFY(repository.canUndoLastCommit());

        // A file named like the revision does not make it ambiguous.
        repo.write(QStringLiteral("HEAD~1"), "untracked\n");
        repository.undoLastCommit();
        QCOMPARE(repository.lastCommitMessage(), QStringLiteral("#42 first\n\nbody with 'quotes' and $HOME"));
        // The undone commit's change is not lost: the file b is still in the index, ready to be
        // committed again.
        QCOMPARE(
            repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QStringLiteral("b\n"));
        QVERIFY(repo.exists(QStringLiteral("HEAD~1")));
        // HEAD is the first commit again, so a further undo has no parent to reach and must fail.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.undoLastCommit());
    }

    void trackingOfTheCurrentBranch() {
        TempRepo repo;
        auto remote = repo.addBareRemote();
        const QString base = repo.commit();
        const Repository repository = repo.repository();
        // A branch without an upstream gives the default value.
        QCOMPARE(repository.tracking(), Repository::Tracking());

        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        QCOMPARE(repository.tracking(), (Repository::Tracking{QStringLiteral("origin/main"), 0, 0}));
        // Imitates a remote that has moved on, without a second clone: the commit is made here,
        // the remote-tracking ref is set to it, and the branch then goes back to base.
        const QString theirs = repo.commit(QStringLiteral("theirs"));
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), theirs});
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), base});
        for (int n = 0; n < 3; ++n)
            repo.commit(QStringLiteral("ours"));
        // Counted from base, the branch has three commits of its own and the upstream one, so the
        // numbers are ahead 3, behind 1.
        QCOMPARE(repository.tracking(), (Repository::Tracking{QStringLiteral("origin/main"), 3, 1}));

        // A gone upstream and a detached HEAD have none.
        repo.git(
            {QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/remotes/origin/main")});
        // The branch's configuration still names the upstream, but the ref it points to no longer
        // exists.
        QCOMPARE(repository.tracking(), Repository::Tracking());
        repo.checkout(base);
        QCOMPARE(repository.tracking(), Repository::Tracking());
    }

    // An empty pushedTo means that the push must fail, because no remote can be chosen.
    void pushingTheCurrentBranch_data() {
        QTest::addColumn<QStringList>("remotes");
        QTest::addColumn<QString>("pushedTo");
        QTest::newRow("origin among others")
            << QStringList{QStringLiteral("a"), QStringLiteral("origin")} << QStringLiteral("origin");
        // A sole remote is used whatever its name. The leading dash checks that the name is not
        // taken for an option of git.
        QTest::newRow("one remote of another name")
            << QStringList{QStringLiteral("-foo")} << QStringLiteral("-foo");
        QTest::newRow("several, none named origin")
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QString();
        QTest::newRow("no remote") << QStringList() << QString();
    }

    void pushingTheCurrentBranch() {
        QFETCH(QStringList, remotes);
        QFETCH(QString, pushedTo);
        TempRepo repo;
        repo.commit();
        // A new branch has no upstream yet, so the first push has to choose the remote. The slash
        // must survive in the branch name.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("feature/x")});
        // Keeps the bare remotes by name, so that the checks can look into the one that pushedTo
        // names.
        QHash<QString, std::shared_ptr<TempRepo>> bare;
        for (const QString& name : remotes)
            bare.insert(name, repo.addBareRemote(name));
        const Repository repository = repo.repository();

        if (pushedTo.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(GitError, repository.pushCurrentBranch());
            return;
        }
        repository.pushCurrentBranch();
        // Only the current branch may arrive; main exists locally too but must not be pushed.
        QCOMPARE(remoteBranches(*bare[pushedTo]), QStringList({QStringLiteral("feature/x")}));
        // The first push must also have set the upstream, on which the second push relies.
        QCOMPARE(upstreamOf(repo), pushedTo + QStringLiteral("/feature/x"));
        // With an upstream, a plain push follows it.
        const QString next = repo.commit(QStringLiteral("next"));
        repository.pushCurrentBranch();
        QCOMPARE(bare[pushedTo]->git({QStringLiteral("rev-parse"), QStringLiteral("feature/x")}).trimmed(),
                 next);
    }

    void pushingADetachedHead() {
        TempRepo repo;
        repo.commit();
        auto remote = repo.addBareRemote();
        // Checking out a commit by its hash detaches HEAD.
        repo.checkout(repo.head());
        // A plain push, which git refuses without a branch.
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().pushCurrentBranch());
        // The failed push must not have left a branch behind, although there is an origin it could
        // have chosen.
        QCOMPARE(remoteBranches(*remote), QStringList());
    }

    void fetchAllAndPull() {
        TempRepo repo;
        repo.commit();
        auto remote = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        // A second remote branch, whose later deletion shows whether a fetch removes stale refs.
        // The push also creates origin/gone locally.
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("main:gone")});
        // A second clone plays the part of someone else who pushes to the same remote.
        QTemporaryDir other;
        Git(other.path())
            .run({QStringLiteral("clone"), QStringLiteral("--quiet"), remote->path(), QStringLiteral(".")});
        Git(other.path())
            .run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                  QStringLiteral("-m"), QStringLiteral("from elsewhere")});
        // The empty source in ":gone" deletes that branch in the remote, in the same push that
        // delivers the new commit.
        Git(other.path())
            .run({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("main"), QStringLiteral(":gone")});
        const Repository repository = repo.repository();

        repository.fetchAll();
        // The fetch alone moves the remote-tracking branch, not main, so main is one behind until
        // the pull.
        QCOMPARE(repository.tracking(), (Repository::Tracking{QStringLiteral("origin/main"), 0, 1}));
        // origin/gone is no longer listed, so fetchAll has to prune refs whose branch was deleted.
        QCOMPARE(repository.branchNames(),
                 QStringList({QStringLiteral("main"), QStringLiteral("origin/main")}));
        repository.pull();
        QCOMPARE(repository.lastCommitMessage(), QStringLiteral("from elsewhere"));

        // Diverged: a fast-forward is impossible and nothing changes.
        repo.commit(QStringLiteral("mine"));
        Git(other.path())
            .run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                  QStringLiteral("-m"), QStringLiteral("theirs")});
        Git(other.path())
            .run({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                  QStringLiteral("main")});
        QVERIFY_THROWS_EXCEPTION(GitError, repository.pull());
        // Still the local commit: the pull made no merge commit and did not move the branch.
        QCOMPARE(repository.lastCommitMessage(), QStringLiteral("mine"));
        QCOMPARE(repository.originURL(), remote->path());
        repository.removeRemote(QStringLiteral("origin"));
        // Without the remote the answer is empty and not an error.
        QCOMPARE(repository.originURL(), std::nullopt);
    }

    void filesAtARevision() {
        TempRepo repo;
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end. The bytes that are not text and the CR LF check that the content comes back
        // unconverted.
        const QByteArray binary("\x00\x01\xff\r\nend", 8);
        // To git's path patterns "[1]" is a character class that matches "1", so the name must be
        // taken literally to find this file.
        const QString first = repo.commitFile(QStringLiteral("a[1].txt"), binary);
        repo.commitFile(QStringLiteral("a[1].txt"), "later\n");
        // git tag refuses a name with a leading dash, so the ref is written directly. Reading
        // through it checks that "-x" is taken as a revision and not as an option.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/-x"), first});
        const Repository repository = repo.repository();
        QCOMPARE(repository.fileData(QStringLiteral("a[1].txt"), first), binary);
        QCOMPARE(repository.fileData(QStringLiteral("a[1].txt"), QStringLiteral("HEAD")),
                 QByteArray("later\n"));
        QCOMPARE(repository.fileData(QStringLiteral("a[1].txt"), QStringLiteral("-x")), binary);
        // A missing file and an unknown revision both give an empty optional, so a caller cannot
        // tell them apart by the result.
        QCOMPARE(repository.fileData(QStringLiteral("missing"), QStringLiteral("HEAD")), std::nullopt);
        QCOMPARE(repository.fileData(QStringLiteral("a[1].txt"), QStringLiteral("nowhere")), std::nullopt);
    }

    void mergeBaseAndCommitsAhead() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        // The branch stays at base while three commits follow on the current one, so base is the
        // merge base.
        repo.branch(QStringLiteral("other"));
        repo.commit(QStringLiteral("one"));
        repo.commit(QStringLiteral("two"));
        repo.commit(QStringLiteral("three"));
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/-x"), base});
        const Repository repository = repo.repository();

        QCOMPARE(repository.mergeBase(QStringLiteral("other")), base);
        QCOMPARE(repository.mergeBase(QStringLiteral("-x")), base);
        QCOMPARE(repository.mergeBase(QStringLiteral("missing")), std::nullopt);

        // The limit of 2 cuts off the oldest of the three commits, as the newest come first.
        const QList<CommitSummary> ahead = repository.commitsAhead(QStringLiteral("other"), 2);
        QCOMPARE(ahead.size(), 2);
        QCOMPARE(ahead[0].subject, QStringLiteral("three"));
        QCOMPARE(ahead[1].subject, QStringLiteral("two"));
        // The summary's hash may be shortened, so the full one is cut to its length before
        // comparing.
        QCOMPARE(ahead[0].hash, repo.head().left(ahead[0].hash.size()));
        QCOMPARE(repository.commitsAhead(QStringLiteral("-x"), 10).size(), 3);
        // An unknown branch gives an empty list, the same answer as a branch with nothing ahead of
        // it.
        QCOMPARE(repository.commitsAhead(QStringLiteral("missing"), 10), QList<CommitSummary>());
    }

    void stashesCountedAndPopped() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n");
        const Repository repository = repo.repository();
        QCOMPARE(repository.stashCount(), 0);
        // Each stash puts the file back to "1\n", so the second round starts clean and the entries
        // are independent edits, the newest holding "3\n".
        for (const char* content : {"2\n", "3\n"}) {
            repo.write(QStringLiteral("a"), content);
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        }
        QCOMPARE(repository.stashCount(), 2);
        repository.popStash();
        QCOMPARE(repository.stashCount(), 1);
        // The newest entry is popped first. Its edit now lies uncommitted in the work tree, which
        // is what makes the next pop collide.
        QCOMPARE(repo.read(QStringLiteral("a")), QByteArray("3\n"));
        // The newest entry collides with the work tree.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.popStash());
        // A pop that fails must keep its entry, or the stashed work would be lost.
        QCOMPARE(repository.stashCount(), 1);
        QTemporaryDir outside;
        // Outside a repository the count is 0 and nothing is thrown.
        QCOMPARE(Repository(outside.path()).stashCount(), 0);
    }

    void worktreesAddedAndRemoved() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        const QString head = repo.commit(QStringLiteral("head"));
        repo.branch(QStringLiteral("existing"));
        QTemporaryDir parent;
        // The temporary folder can lie behind a symbolic link, while git reports resolved paths.
        // The canonical form makes the comparison with worktrees() below hold.
        const QString folder = QFileInfo(parent.path()).canonicalFilePath();
        const Repository repository = repo.repository();
        // Runs git inside the given folder, so it reads the HEAD of that worktree and not of the
        // main one.
        const auto headOf = [](const QString& path) {
            return Git(path).run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
        };

        // Without a start point the new branch begins at the current HEAD; the next call names an
        // older commit instead. The folder names contain a space, which must not split the
        // argument.
        repository.addWorktreeWithNewBranch(folder + QStringLiteral("/at head"),
                                            QStringLiteral("new-at-head"), std::nullopt);
        repository.addWorktreeWithNewBranch(folder + QStringLiteral("/at base"),
                                            QStringLiteral("new-at-base"), base);
        repository.addWorktree(folder + QStringLiteral("/existing"), QStringLiteral("existing"));
        QCOMPARE(headOf(folder + QStringLiteral("/at head")), head);
        QCOMPARE(headOf(folder + QStringLiteral("/at base")), base);
        QCOMPARE(Repository(folder + QStringLiteral("/existing")).currentBranch(),
                 QStringLiteral("existing"));
        // The main work tree is counted too: 1 and the 3 just added. The failing calls below must
        // not add to this.
        QCOMPARE(repository.worktrees().size(), 4);
        // A branch checked out elsewhere cannot be checked out again.
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.addWorktree(folder + QStringLiteral("/again"), QStringLiteral("existing")));
        // A space is not allowed in a branch name, so git rejects it.
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.addWorktreeWithNewBranch(folder + QStringLiteral("/bad"),
                                                          QStringLiteral("bad name"), std::nullopt));

        repository.removeWorktree(folder + QStringLiteral("/at base"));
        // Removal deletes the folder itself, not only git's record of it.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/at base")));
        // Changes in a worktree keep it.
        QFile dirty(folder + QStringLiteral("/at head/new file"));
        QVERIFY(dirty.open(QIODevice::WriteOnly));
        // An empty untracked file is enough to make git refuse the removal.
        dirty.close();
        QVERIFY_THROWS_EXCEPTION(GitError, repository.removeWorktree(folder + QStringLiteral("/at head")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/at head/new file")));
        // Left are the main work tree, "at head" and "existing"; the refused removal changed
        // nothing.
        QCOMPARE(repository.worktrees().size(), 3);

        // A line break in a folder name stays part of the worktree's path.
        const QString broken = folder + QStringLiteral("/line\nbreak");
        repository.addWorktreeWithNewBranch(broken, QStringLiteral("broken"), std::nullopt);
        // Relies on the new worktree being listed last. A list split at line breaks would cut this
        // path in two.
        QCOMPARE(repository.worktrees().last().path, broken);
        QCOMPARE(repository.worktrees().last().branch, QStringLiteral("broken"));
        // The path with the line break must also work as an argument, so that the worktree can be
        // removed again.
        repository.removeWorktree(broken);
        QCOMPARE(repository.worktrees().size(), 3);
    }
};

CORVASK_TEST_MAIN(CommitsAndSyncTest)
#include "test_commits_and_sync.moc"
