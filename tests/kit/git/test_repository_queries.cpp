/*
 * Checks the questions Repository answers about a repository as a whole: its top folder, its
 * branches, its commits and its worktrees. Each test brings a temporary repository into a certain
 * state with plain git commands and compares the answers with exact values. Some tests change the
 * state step by step and ask the same Repository object again, so its answers have to follow the
 * repository as it is now. Outside a repository the branch questions answer empty, while listing
 * the worktrees throws.
 */
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {
// The head expected for a worktree whose branch has no commit yet.
const QString zeroHash(40, QLatin1Char('0'));

// Resolves symbolic links so that the path matches the one git prints, even if the temporary
// folder lies behind a link. The result is empty for a path that does not exist, so callers
// resolve the existing parent first and append the new name afterwards.
QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

class RepositoryQueriesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Before the first commit HEAD already names main, so there is a current branch. No branch ref
    // exists yet, so the list of names is empty and there is no default branch.
    void emptyRepository() {
        TempRepo repo;
        const Repository repository = repo.repository();
        QCOMPARE(repository.currentBranch(), QStringLiteral("main"));
        QVERIFY(!repository.hasCommits());
        QCOMPARE(repository.defaultBranch(), std::nullopt);
        QCOMPARE(repository.branchNames(), QStringList());
        // The values are the path, the head and the branch, then three flags: the main worktree,
        // locked, and folder gone.
        QCOMPARE(repository.worktrees(),
                 QList<Worktree>({{repo.path(), zeroHash, QStringLiteral("main"), true, false, false}}));
        QCOMPARE(Repository::topLevel(repo.path()), repo.path());
    }

    void currentBranchAndCommits() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a"), "1\n");
        const Repository repository = repo.repository();
        QVERIFY(repository.hasCommits());
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("feature/x")});
        QCOMPARE(repository.currentBranch(), QStringLiteral("feature/x"));
        // A tag of the same name makes git's short form "heads/feature/x".
        repo.git({QStringLiteral("tag"), QStringLiteral("feature/x")});
        QCOMPARE(repository.currentBranch(), QStringLiteral("feature/x"));
        // Checking out a hash detaches HEAD: there is no current branch any more, although the
        // repository has commits.
        repo.checkout(first);
        QCOMPARE(repository.currentBranch(), std::nullopt);
        QVERIFY(repository.hasCommits());
    }

    void topLevelOfFolders() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("sub/deeper/f"), "1\n");
        QCOMPARE(Repository::topLevel(repo.file(QStringLiteral("sub/deeper"))), repo.path());

        QTemporaryDir outside;
        QCOMPARE(Repository::topLevel(outside.path()), std::nullopt);
        // A missing folder gives the same empty answer as a folder outside any repository, and
        // does not throw.
        QCOMPARE(Repository::topLevel(outside.path() + QStringLiteral("/missing")), std::nullopt);

        QTemporaryDir linkedParent;
        const QString linked = canonical(linkedParent.path()) + QStringLiteral("/linked");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                  QStringLiteral("-b"), QStringLiteral("side"), linked});
        QDir().mkpath(linked + QStringLiteral("/inner"));
        // A linked worktree is its own top level; the answer must not lead back to the main
        // repository's folder.
        QCOMPARE(Repository::topLevel(linked + QStringLiteral("/inner")), linked);
    }

    void worktreesOfEveryKind() {
        TempRepo repo;
        const QString head = repo.commitFile(QStringLiteral("a"), "1\n");
        QTemporaryDir parent;
        const QString base = canonical(parent.path());
        const auto add = [&](const QStringList& arguments) {
            repo.git(
                QStringList{QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet")} +
                arguments);
        };
        add({QStringLiteral("-b"), QStringLiteral("topic"), base + QStringLiteral("/with branch")});
        add({QStringLiteral("--detach"), base + QStringLiteral("/detached")});
        add({QStringLiteral("-b"), QStringLiteral("held"), base + QStringLiteral("/locked")});
        repo.git({QStringLiteral("worktree"), QStringLiteral("lock"), QStringLiteral("--reason"),
                  QStringLiteral("usb stick"), base + QStringLiteral("/locked")});
        add({QStringLiteral("-b"), QStringLiteral("gone"), base + QStringLiteral("/removed")});
        // Deletes the folder behind git's back. git keeps its record of the worktree, which is why
        // it is still listed, with the last flag set.
        QDir(base + QStringLiteral("/removed")).removeRecursively();

        // Linked worktrees list the same way from inside any of them.
        for (const QString& folder : {repo.path(), base + QStringLiteral("/detached")}) {
            // The main worktree comes first and the others follow sorted by path, not in the order
            // they were added. The detached one has no branch.
            QCOMPARE(
                Repository(folder).worktrees(),
                QList<Worktree>(
                    {{repo.path(), head, QStringLiteral("main"), true, false, false},
                     {base + QStringLiteral("/detached"), head, std::nullopt, false, false, false},
                     {base + QStringLiteral("/locked"), head, QStringLiteral("held"), false, true, false},
                     {base + QStringLiteral("/removed"), head, QStringLiteral("gone"), false, false, true},
                     {base + QStringLiteral("/with branch"), head, QStringLiteral("topic"), false, false,
                      false}}));
        }

        QTemporaryDir outside;
        QVERIFY_THROWS_EXCEPTION(GitError, Repository(outside.path()).worktrees());
    }

    // Walks down the order of choice: the branch origin/HEAD points to, then a local main, then a
    // local master, and otherwise nothing.
    void defaultBranchInItsOrder() {
        TempRepo repo;
        const QString head = repo.commitFile(QStringLiteral("a"), "1\n");
        const Repository repository = repo.repository();
        QCOMPARE(repository.defaultBranch(), QStringLiteral("main"));

        // Writes the remote's refs directly, so no remote or fetch is needed.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/develop"), head});
        repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"),
                  QStringLiteral("refs/remotes/origin/develop")});
        QCOMPARE(repository.defaultBranch(), QStringLiteral("origin/develop"));
        // A tag of this name makes git's shortest unambiguous form longer, but the answer must
        // stay the plain name.
        repo.git({QStringLiteral("tag"), QStringLiteral("origin/develop")});
        QCOMPARE(repository.defaultBranch(), QStringLiteral("origin/develop"));

        // With origin/HEAD gone the local names count again. The ref origin/develop still exists
        // but is not picked on its own.
        repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("--delete"),
                  QStringLiteral("refs/remotes/origin/HEAD")});
        repo.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("main"),
                  QStringLiteral("master")});
        QCOMPARE(repository.defaultBranch(), QStringLiteral("master"));
        repo.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("master"),
                  QStringLiteral("trunk")});
        QCOMPARE(repository.defaultBranch(), std::nullopt);
    }

    void branchNamesWithoutRemoteHeads() {
        TempRepo repo;
        const QString head = repo.commitFile(QStringLiteral("a"), "1\n");
        repo.branch(QStringLiteral("topic"));
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), head});
        repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"),
                  QStringLiteral("refs/remotes/origin/main")});
        // Tags of the same names must not change how the branches are named.
        repo.git({QStringLiteral("tag"), QStringLiteral("topic")});
        repo.git({QStringLiteral("tag"), QStringLiteral("origin/main")});
        // Local branches come before remote ones. origin/HEAD is left out because it only points
        // to a branch that is already listed.
        QCOMPARE(
            repo.repository().branchNames(),
            QStringList({QStringLiteral("main"), QStringLiteral("topic"), QStringLiteral("origin/main")}));
    }

    // These questions have an empty answer for a failure, so a caller can ask them about any
    // folder without catching GitError.
    void questionsAnswerEmptyOutsideARepository() {
        QTemporaryDir outside;
        const Repository repository(outside.path());
        QCOMPARE(repository.currentBranch(), std::nullopt);
        QVERIFY(!repository.hasCommits());
        QCOMPARE(repository.defaultBranch(), std::nullopt);
        QCOMPARE(repository.branchNames(), QStringList());
        // A folder that does not exist cannot even start git.
        const Repository missing(outside.path() + QStringLiteral("/missing"));
        QCOMPARE(missing.currentBranch(), std::nullopt);
        QCOMPARE(missing.branchNames(), QStringList());
    }
};

CORVASK_TEST_MAIN(RepositoryQueriesTest)
#include "test_repository_queries.moc"
