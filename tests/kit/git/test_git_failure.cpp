/*
 * Turns failed Git runs into sentences a user can act on and checks them from two sides. A table
 * feeds GitFailure::message with error texts built by hand, and other tests provoke real failures,
 * so that the phrases are also matched against what the installed programs print. The whole class
 * runs with a German LANGUAGE in the login environment, since the phrases are English and would
 * miss translated output. The last test covers creating repositories, including a path where none
 * can be made.
 */
#include "kit/git/git_error.h"
#include "kit/git/git_failure.h"
#include "kit/git/git_installation.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QTemporaryDir>

using namespace corvask;

class GitFailureTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs once before the other tests, and the fixed environment stays in force for all of them.
    void initTestCase() {
        // The login environment of a desktop in another language; gettext prefers LANGUAGE to LC_ALL.
        Environment german = ProcessEnvironment::current();
        german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        ShellEnvironment::useFixed(german);
    }

    void phraseTable() {
        struct Case {
            const char* err;
            const char* out;
            std::optional<QString> expected;
        };
        const QString push =
            QStringLiteral("The remote has commits this branch does not. Pull or sync first, then push.");
        // Each entry gives standard error first, then standard output, then the sentence. No value
        // means that no phrase is known.
        const QList<Case> cases{
            {"! [rejected] main -> main (non-fast-forward)\nerror: Updates were rejected", "", push},
            {"error: Your local changes to the following files would be overwritten by checkout:\n"
             "Please commit your changes or stash them before you switch branches.",
             "",
             QStringLiteral(
                 "There are uncommitted changes in the way. Commit or stash them first, then try again.")},
            {"error: would be overwritten by merge", "",
             QStringLiteral("Uncommitted changes to these files would be overwritten. Commit or stash them "
                            "first, then try again.")},
            {"/usr/bin/env: 'git': No such file or directory\nnothing to commit", "",
             GitFailure::notInstalled},
            {"", "On branch main\nnothing to commit, working tree clean",
             QStringLiteral("There is nothing to commit.")},
            {"Nothing to commit", "", std::nullopt},
            {"fatal: Dirty index: cannot apply patches", "",
             QStringLiteral("There are staged changes. Commit or stash them first, then try again.")},
            {"Author identity unknown", "",
             QStringLiteral(
                 "Git does not know who you are. Set user.name and user.email in your Git config.")},
            {"error: gpg failed to sign the data", "",
             QStringLiteral(
                 "Git could not sign the commit. Check your signing key, or turn off commit.gpgsign.")},
            {"Couldn't load public key x", "",
             QStringLiteral(
                 "Git could not sign the commit. Check user.signingkey, or turn off commit.gpgsign.")},
            {"fatal: Could not read from remote repository.", "",
             QStringLiteral("The remote could not be reached. Check the URL and that your SSH key or "
                            "credentials work for it.")},
            {"no changes added to commit", "",
             QStringLiteral("Nothing is staged. Stage the changes to commit first.")},
            {"something else", "", std::nullopt},
        };
        for (const Case& c : cases) {
            // A nonzero status of 1 throughout, so the table tests the texts and not the status.
            const GitError error({QStringLiteral("x")}, 1, QString::fromUtf8(c.err),
                                 QString::fromUtf8(c.out));
            QCOMPARE(GitFailure::message(error), c.expected);
        }
        // The text alone is not enough. An error that did not come from a Git run gets no
        // sentence, even when it holds a known phrase.
        QCOMPARE(GitFailure::message(PlainError(QStringLiteral("nothing to commit"))), std::nullopt);
    }

    void missingGitIsRecognisedFromARealRun() {
        // /usr/bin/env prints its own complaint when git is not on the PATH.
        try {
            // The PATH is replaced through the environment argument of this one run, so the search
            // for git fails without changing the test process.
            Git(QDir::tempPath())
                .run({QStringLiteral("--version")}, std::nullopt,
                     {{QStringLiteral("PATH"), QStringLiteral("/nonexistent")}});
            QFAIL("no error");
        } catch (const GitError& error) {
            // 127 is the status env gives when it cannot find the command. The run therefore ends
            // as a GitError from a program that did start, not as a failure to launch.
            QCOMPARE(error.status, 127);
            QCOMPARE(GitFailure::message(error), GitFailure::notInstalled);
        }
        QVERIFY(GitInstallation::isInstalled());
    }

    void realFailuresFindTheirSentence() {
        testing::TempRepo repo;
        repo.commit();
        try {
            // Nothing has changed since the commit above, so git refuses. It reports this on
            // standard output, which is why the error has to carry that stream too.
            repo.repository().commit(QStringLiteral("empty"), false);
            QFAIL("no error");
        } catch (const GitError& error) {
            QCOMPARE(GitFailure::message(error), QStringLiteral("There is nothing to commit."));
        }
    }

    void createMakesRepositoriesAndAcceptsExistingOnes() {
        QTemporaryDir root;
        // Neither a nor b exists yet, so creating the repository must also make the parent
        // folders.
        const QString folder = root.path() + QStringLiteral("/a/b/new");
        Repository repository = Repository::create(folder);
        QCOMPARE(repository.directory(), folder);
        QVERIFY(!repository.ignoresWhitespace);
        QVERIFY(QDir(folder + QStringLiteral("/.git")).exists());
        // A second call on the same folder must succeed, since an existing repository is accepted.
        Repository::create(folder);
        // A regular file in the place of a parent folder. Opening it for writing creates it, and
        // no folder can then be made beneath it.
        QFile blocker(root.path() + QStringLiteral("/file"));
        blocker.open(QIODevice::WriteOnly);
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(Error, Repository::create(root.path() + QStringLiteral("/file/sub")));
    }
};

CORVASK_TEST_MAIN(GitFailureTest)
#include "test_git_failure.moc"
