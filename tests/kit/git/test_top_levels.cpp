/*
 * Compares TopLevels::read with the two slower ways to the same answers:
 * Repository::requireTopLevel for the top folder and the first entry of the worktree list for the
 * main worktree. Real repositories supply the folders, among them a linked worktree and a path
 * through a symbolic link. A folder outside git must raise a GitError.
 */
#include "kit/git/git_error.h"
#include "kit/git/top_levels.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

class TopLevelsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // One git run names what the top-folder read and the worktree list name apart: the main worktree
    // as the list gives it, from every kind of folder; none where only the list can tell it.
    void namesWhatTheListNames() {
        TempRepo repo;
        // Gives the new branch fix a commit to start from.
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        QDir(repo.path()).mkpath(QStringLiteral("deep/inside"));
        QTemporaryDir outside;
        const QString linked = outside.path() + QStringLiteral("/fix");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                  QStringLiteral("-b"), QStringLiteral("fix"), linked});
        const QString link = outside.path() + QStringLiteral("/link");
        QVERIFY(QFile::link(repo.path(), link));
        // The .git here is a file pointing to apart.git, so the git directory's parent is not the
        // work tree. That directory lies in outside, which is declared earlier and so outlives
        // this repository.
        const TempRepo apart(
            TempRepo::Options{.initArguments = {QStringLiteral("--separate-git-dir"),
                                                outside.path() + QStringLiteral("/apart.git")}});

        struct Case {
            QString folder;
            bool named;
        };
        const QList<Case> cases{{repo.path(), true},
                                {repo.path() + QStringLiteral("/deep/inside"), true},
                                {linked, true},
                                {link + QStringLiteral("/deep"), true},
                                {apart.path(), false}};
        for (const Case& each : cases) {
            const TopLevels found = TopLevels::read(each.folder);
            QCOMPARE(found.topLevel, Repository::requireTopLevel(each.folder));
            // Checked before the value is read below, since a failed QCOMPARE leaves the test.
            QCOMPARE(found.mainWorktree.has_value(), each.named);
            // For the linked worktree the top folder is "/fix", while the main worktree is the
            // first repository's folder.
            if (each.named)
                QCOMPARE(*found.mainWorktree, Repository(found.topLevel).worktrees().first().path);
        }
    }

    void aFolderOutsideGitThrowsAsTheTopFolderReadDoes() {
        QTemporaryDir plain;
        try {
            TopLevels::read(plain.path());
            QFAIL("no worktree, yet a top folder");
        } catch (const GitError& error) {
            // Relies on git's English message, and on the temporary folder having no repository
            // above it, as git searches upwards.
            QVERIFY(error.stderrText.contains(QStringLiteral("not a git repository")));
        }
    }
};

CORVASK_TEST_MAIN(TopLevelsTest)
#include "test_top_levels.moc"
