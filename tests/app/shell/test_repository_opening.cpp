/*
 * Checks how a folder becomes an open repository, whether it comes from the folder chooser, the
 * recent list or a queued request. Fake choosers and alerts stand in for the dialogs, so a test
 * sets the answer, waits for the task and then compares the returned root, the alerts and the
 * recent list. Git itself runs on temporary repositories, so refusals and linked worktrees are
 * real ones. WindowOpener and RecentRepositories are shared by the whole process and are reset
 * before each test.
 */
#include "app/model/recent_repositories.h"
#include "app/model/window_opener.h"
#include "app/shell/repository_opening.h"
#include "shell_fakes.h"
#include "support/another_owner.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

using namespace corvask;
using namespace corvask::testing;

namespace {
// Runs the event loop until the task is done and hands back its result, so a test can call the
// asynchronous functions in a straight line. The task is moved in and cannot be awaited again.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The recent list's folders, newest first.
QStringList recentPaths() {
    // Local paths are compared instead of URLs, so the expected lists can be written straight from
    // TempRepo::path().
    QStringList paths;
    for (const QUrl& url : RecentRepositories::shared().urls())
        paths.append(url.toLocalFile());
    return paths;
}

// A repository with one commit and a linked worktree beside it.
struct LinkedWorktrees {
    // The linked worktree lives in a second temporary folder, so the main worktree does not
    // enclose it. Its root can then be found only through git, not by walking up the folders.
    TempRepo repo;
    QTemporaryDir outside;
    QString linked;

    LinkedWorktrees() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        linked = outside.path() + QStringLiteral("/fix");
        // Git makes the folder itself here, along with a new branch named fix. The commit above
        // must come first, because the branch needs something to start from.
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"),
                  QStringLiteral("fix"), linked});
        // Nested folders give the tests a starting point below the worktree's root.
        QDir(linked).mkpath(QStringLiteral("deep/inside"));
    }
};
} // namespace

class RepositoryOpeningTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        // A fresh opener drops the window actions an earlier test captured. Those lambdas hold
        // references to that test's local lists, so calling them later would touch dead objects.
        WindowOpener::shared() = WindowOpener();
        RecentRepositories::shared().setUrls({});
    }

    void mainWorktreeRootOfEachKindOfFolder() {
        LinkedWorktrees fixture;
        // The expected root is cleaned because the answers are compared as plain strings, where a
        // trailing slash alone would make a difference.
        const QString main = QDir::cleanPath(fixture.repo.path());
        QCOMPARE(RepositoryOpening::mainWorktreeRoot(main), main);
        QCOMPARE(RepositoryOpening::mainWorktreeRoot(fixture.linked), main);
        QCOMPARE(RepositoryOpening::mainWorktreeRoot(main + QStringLiteral("/")), main);
        QTemporaryDir plain;
        // No list from git: the folder itself, standardized.
        QCOMPARE(RepositoryOpening::mainWorktreeRoot(plain.path() + QStringLiteral("/./x/..")), plain.path());
    }

    void openRepositoryOutcomes() {
        LinkedWorktrees fixture;
        QTemporaryDir plain;
        // A chooser with no answers acts as a cancelled dialog, so the first call below needs no
        // setup.
        FakeFolderChooser chooser;
        FakeAlerts alerts;

        // Cancelled: nothing, and nothing is said.
        QCOMPARE(wait(RepositoryOpening::chooseRepository(&chooser, &alerts)), std::nullopt);
        QCOMPARE(chooser.asked.size(), 1);
        QCOMPARE(chooser.asked[0].title, QStringLiteral("Choose a Git repository"));
        QCOMPARE(chooser.asked[0].acceptLabel, QStringLiteral("Open"));
        QVERIFY(!chooser.asked[0].canCreateFolders);
        QVERIFY(alerts.shown.isEmpty());

        // A folder deep in a linked worktree opens the main worktree's root.
        chooser.answers = {fixture.linked + QStringLiteral("/deep/inside")};
        QCOMPARE(wait(RepositoryOpening::chooseRepository(&chooser, &alerts)),
                 QDir::cleanPath(fixture.repo.path()));
        QVERIFY(alerts.shown.isEmpty());

        // A plain folder: the alert names it.
        chooser.answers = {plain.path()};
        QCOMPARE(wait(RepositoryOpening::chooseRepository(&chooser, &alerts)), std::nullopt);
        QCOMPARE(alerts.shown.size(), 1);
        QCOMPARE(alerts.shown[0].message, QStringLiteral("Not a Git repository"));
        QCOMPARE(alerts.shown[0].informative,
                 plain.path() + QStringLiteral(" is not inside a Git working tree."));
    }

    // git refuses a repository another user owns: the alert gives git's reason and the command that
    // would trust it, and nothing is trusted. From the open panel and from the recent list alike.
    void aRepositoryGitRefusesSaysWhyAndIsLeftAlone() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Changing a folder's owner needs root, so the test is skipped for ordinary users instead
        // of failing.
        if (!giveToAnotherUser(repo.path())) QSKIP("only root can hand a folder to another user");
        const QString config = qEnvironmentVariable("GIT_CONFIG_GLOBAL");
        QFile global(config);
        QVERIFY(global.open(QIODevice::ReadOnly));
        // The bytes of the global git config are kept so the end of the test can show that nothing
        // was added to it, such as a safe.directory entry.
        const QByteArray configBefore = global.readAll();
        global.close();
        FakeFolderChooser chooser;
        FakeAlerts alerts;
        QStringList opened;
        RecentRepositories::shared().setUrls({QUrl::fromLocalFile(repo.path())});
        WindowOpener& opener = WindowOpener::shared();
        // The actions are captured before anything is opened, so a wrongly opened window would
        // land in the list at once. The dismiss action is not of interest here.
        opener.captureWindowActions([&](const QString& root) { opened.append(root); }, [](const QString&) {});

        // The path ends in a dot segment, while the alert is expected to quote the repository's
        // plain path.
        chooser.answers = {repo.path() + QStringLiteral("/.")};
        QCOMPARE(wait(RepositoryOpening::chooseRepository(&chooser, &alerts)), std::nullopt);
        wait(RepositoryOpening::openRecent(repo.path(), &alerts));
        QCOMPARE(alerts.shown.size(), 2);
        for (const FakeAlerts::Shown& shown : alerts.shown) {
            QCOMPARE(shown.message, QStringLiteral("Git cannot open this folder"));
            QVERIFY2(
                shown.informative.contains(QStringLiteral("detected dubious ownership in repository at '") +
                                           repo.path() + QLatin1Char('\'')),
                qPrintable(shown.informative));
            QVERIFY(shown.informative.contains(QStringLiteral("git config --global --add safe.directory ") +
                                               repo.path()));
            // Git puts this prefix before its error text; the alert gives the reason without it.
            QVERIFY(!shown.informative.contains(QStringLiteral("fatal:")));
        }
        // The second alert is the one from the recent list. It begins with the folder and a blank
        // line, as the user picked a row there and not a folder in a dialog.
        QVERIFY(alerts.shown[1].informative.startsWith(repo.path() + QStringLiteral("\n\n")));
        QVERIFY(opened.isEmpty());
        // The recent row stays for when the user trusts it.
        QCOMPARE(recentPaths(), QStringList{repo.path()});
        QVERIFY(global.open(QIODevice::ReadOnly));
        QCOMPARE(global.readAll(), configBefore);
    }

    void aRecentThatOpensOpensAsStoredAndOneThatIsGoneLeaves() {
        TempRepo repo;
        QTemporaryDir gone;
        const QString missing = gone.path() + QStringLiteral("/deleted");
        FakeAlerts alerts;
        QStringList opened;
        // Only the missing folder is in the list at first. The final list therefore shows two
        // things: the opened repository was added, and the missing one was taken out.
        RecentRepositories::shared().setUrls({QUrl::fromLocalFile(missing)});
        WindowOpener& opener = WindowOpener::shared();
        opener.captureWindowActions([&](const QString& root) { opened.append(root); }, [](const QString&) {});
        wait(RepositoryOpening::openRecent(repo.path(), &alerts));
        wait(RepositoryOpening::openRecent(missing, &alerts));
        QCOMPARE(opened, QStringList{repo.path()});
        // The gone one left the list; the one that opened heads it.
        QCOMPARE(recentPaths(), QStringList{repo.path()});
        QVERIFY(alerts.shown.isEmpty());
    }

    void newRepositoryOutcomes() {
        LinkedWorktrees fixture;
        QTemporaryDir parent;
        FakeFolderChooser chooser;
        FakeAlerts alerts;

        QCOMPARE(wait(RepositoryOpening::chooseNewRepository(&chooser, &alerts)), std::nullopt);
        QCOMPARE(chooser.asked[0].acceptLabel, QStringLiteral("Create"));
        QCOMPARE(
            chooser.asked[0].title,
            QStringLiteral(
                "Choose or create a folder for the new repository. Files already in it stay, untracked."));
        QVERIFY(chooser.asked[0].canCreateFolders);

        // Inside a repository already: said so, and the enclosing one opens; nothing is made.
        const QString sub = fixture.linked + QStringLiteral("/deep");
        // The answer is two steps from what comes back: the alert names the linked worktree that
        // encloses the folder, while the returned path is the main worktree's root.
        chooser.answers = {sub};
        QCOMPARE(wait(RepositoryOpening::chooseNewRepository(&chooser, &alerts)),
                 QDir::cleanPath(fixture.repo.path()));
        QCOMPARE(alerts.shown.size(), 1);
        QCOMPARE(alerts.shown[0].message, QStringLiteral("Already a Git repository"));
        QCOMPARE(alerts.shown[0].informative, sub + QStringLiteral(" is inside the repository at ") +
                                                  fixture.linked +
                                                  QStringLiteral(". corvask opens it instead."));
        QVERIFY(!QFileInfo::exists(sub + QStringLiteral("/.git")));

        // A folder with a file in it becomes a repository; the file stays, untracked.
        const QString fresh = parent.path() + QStringLiteral("/fresh");
        QDir().mkpath(fresh);
        QFile existing(fresh + QStringLiteral("/notes.txt"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        // The chosen path ends in a slash, but the returned root must equal the path without it.
        chooser.answers = {fresh + QStringLiteral("/")};
        QCOMPARE(wait(RepositoryOpening::chooseNewRepository(&chooser, &alerts)), fresh);
        QVERIFY(QFileInfo(fresh + QStringLiteral("/.git")).isDir());
        QVERIFY(QFileInfo::exists(fresh + QStringLiteral("/notes.txt")));

        // A folder that cannot be made: the alert carries the reason.
        const QString blocked = parent.path() + QStringLiteral("/file");
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The parent of the wanted folder is a regular file, so making the folder fails whatever
        // rights the user has, even for root.
        chooser.answers = {blocked + QStringLiteral("/repo")};
        QCOMPARE(wait(RepositoryOpening::chooseNewRepository(&chooser, &alerts)), std::nullopt);
        QCOMPARE(alerts.shown.last().message, QStringLiteral("The repository could not be created"));
        QVERIFY(alerts.shown.last().informative.contains(blocked));
    }

    void gitMissingAlertOffersTheInstaller() {
        FakeAlerts alerts;
        // The answer is an index into the buttons, where 0 is Install Git… and 1 is Cancel.
        alerts.answer = 1; // Cancel
        RepositoryOpening::showGitMissingAlert(&alerts);
        QCOMPARE(alerts.shown.size(), 1);
        QCOMPARE(alerts.shown[0].message, QStringLiteral("Git is not installed"));
        QCOMPARE(alerts.shown[0].informative,
                 QStringLiteral("corvask needs Git to open a repository. Your package manager can install it "
                                "(for example: sudo apt install git)."));
        QCOMPARE(alerts.shown[0].buttons,
                 (QStringList{QStringLiteral("Install Git…"), QStringLiteral("Cancel")}));
    }

    void queuedOpensWaitForAWindowAndKeepTheirOrder() {
        TempRepo first, second;
        QTemporaryDir gone;
        const QString missing = gone.path() + QStringLiteral("/deleted");
        WindowOpener& opener = WindowOpener::shared();
        QStringList opened, dismissed;
        RecentRepositories::shared().setUrls({QUrl::fromLocalFile(missing)});

        // Nothing can open a window yet, so the three requests are queued as given. The missing
        // folder is queued too and leaves the recent list only when the queue is worked through.
        opener.openRepositoryWindow(second.path());
        opener.openRepositoryWindow(missing);
        opener.openRepositoryWindow(first.path());
        QCOMPARE(opener.pendingRepositoryURLs(), (QStringList{second.path(), missing, first.path()}));
        QVERIFY(opened.isEmpty());
        QCOMPARE(recentPaths(), QStringList{missing});

        // Handing over the actions empties the queue before the call returns, which is why the
        // checks follow without waiting. The missing folder is passed over, so three requests give
        // two opened windows.
        opener.captureWindowActions([&](const QString& root) { opened.append(root); },
                                    [&](const QString& identifier) { dismissed.append(identifier); });
        QVERIFY(opener.pendingRepositoryURLs().isEmpty());
        QCOMPARE(opened, (QStringList{second.path(), first.path()}));
        // Each opened one went first in turn; the gone one left.
        QCOMPARE(recentPaths(), (QStringList{first.path(), second.path()}));
        // The welcome window is dismissed once for each repository that opened, and not for the
        // missing one.
        QCOMPARE(dismissed, (QStringList{QStringLiteral("welcome"), QStringLiteral("welcome")}));

        // Once a window has handed over its actions, opening is immediate.
        opener.openRepositoryWindow(first.path());
        QCOMPARE(opened.last(), first.path());
        QVERIFY(opener.pendingRepositoryURLs().isEmpty());
    }
};

CORVASK_TEST_MAIN(RepositoryOpeningTest)
#include "test_repository_opening.moc"
