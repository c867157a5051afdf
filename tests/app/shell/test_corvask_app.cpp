/*
 * Drives the application object through launch, opening and closing windows, and quitting, with
 * fakes that answer the alerts and count the exits. A test sets the answer the next alert gets,
 * calls the app or closes a window, then reads which alerts were shown, which windows are left and
 * which sessions still run. Sessions are kept in one shared registry, and the settings file and
 * the repositories are real ones on disk. These and the notification router outlive a test, so
 * init() and cleanup() put part of them back and some tests restore the rest themselves.
 */
#include "app/model/front_repository.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/sessions/global_hot_key.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/corvask_app.h"
#include "app/shell/notification_router.h"
#include "app/shell/repository_window.h"
#include "app/shell/settings_view.h"
#include "app/shell/welcome_view.h"
#include "shell_fakes.h"
#include "support/another_owner.h"
#include "support/model_reads.h"
#include "support/preference_waits.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"
#include "support/temp_repo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

QString workDir;

// Real shells, each in the registry of running sessions until it is stopped.
bool startShells(int count) {
    // The pointer made here is dropped at the end of the statement, so the registry has to keep
    // the session alive.
    for (int started = 0; started < count; ++started)
        std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell, std::nullopt, workDir)
            ->start(false);
    // The whole registry is counted, so it must be empty beforehand. With a count of 0 nothing
    // starts and the condition already holds.
    return waitFor([count] { return SessionRegistry::shared().running.size() == count; });
}

} // namespace

class CorvaskAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;
    // Both pointers are borrowed from the shell and are good only between init() and cleanup().
    CorvaskApp* app = nullptr;
    FakeAlerts* alerts = nullptr;

  private Q_SLOTS:
    void init() {
        shell = std::make_unique<FakeShell>();
        // Qt Test skips the test itself when a check in init() fails, so the pointers set after
        // this line are not used unset.
        QVERIFY(testing::writeSetting(QStringLiteral("openRepositoryWindows"), QVariant()));
        app = shell->app.get();
        alerts = shell->alerts;
    }
    void cleanup() {
        // A test that answered Cancel leaves its sessions running, and the next test's message
        // would count them. They are stopped while the shell still exists.
        SessionRegistry::shared().stopAll();
        shell.reset();
    }

    void quitAsksOnlyWhileSessionsRun_data() {
        // The answer is the index of the button: 0 is Quit, 1 is Cancel, and -1 is an alert closed
        // without either, which counts as Cancel.
        QTest::addColumn<int>("running");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("quits");
        QTest::newRow("no session") << 0 << 0 << QString() << true;
        QTest::newRow("one session, Quit") << 1 << 0 << QStringLiteral("1 session is still running") << true;
        QTest::newRow("three sessions, Quit")
            << 3 << 0 << QStringLiteral("3 sessions are still running") << true;
        QTest::newRow("three sessions, Cancel")
            << 3 << 1 << QStringLiteral("3 sessions are still running") << false;
        QTest::newRow("alert closed") << 2 << -1 << QStringLiteral("2 sessions are still running") << false;
    }
    void quitAsksOnlyWhileSessionsRun() {
        QFETCH(int, running);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, quits);
        QVERIFY(startShells(running));
        alerts->answer = answer;
        QCOMPARE(app->confirmQuit(), quits);
        if (message.isEmpty()) {
            QVERIFY(alerts->shown.isEmpty());
        } else {
            QCOMPARE(alerts->shown.size(), 1);
            QCOMPARE(alerts->shown[0].message, message);
            QCOMPARE(alerts->shown[0].informative,
                     QStringLiteral("Quitting corvask stops the agents and shells it started."));
            QCOMPARE(alerts->shown[0].buttons,
                     (QStringList{QStringLiteral("Quit"), QStringLiteral("Cancel")}));
        }
        // Sessions stop only after the user said Quit.
        QCOMPARE(SessionRegistry::shared().running.size(), qsizetype(quits ? 0 : running));
    }

    void quitNamesTheRequestsNoAgentHasTaken_data() {
        QTest::addColumn<QList<SessionKind>>("holding");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("requests");
        const QString one =
            QStringLiteral(" has not been typed yet. It is kept with its session and held again "
                           "when the session starts. ");
        // The plural follows the total, not each agent's own number: one request to Claude Code
        // and one to Codex make two, so the last row ends with this text.
        const QString more =
            QStringLiteral(" have not been typed yet. They are kept with their sessions and held "
                           "again when the sessions start. ");
        // The message counts one session more than the list holds, because the test also runs a
        // plain shell: 1 + 1 = 2 here, 1 + 2 = 3 in the rows below.
        QTest::newRow("one to Claude Code")
            << QList<SessionKind>{SessionKind::claude} << QStringLiteral("2 sessions are still running")
            << QStringLiteral("1 request to Claude Code") + one;
        QTest::newRow("two to Codex")
            << QList<SessionKind>{SessionKind::codex, SessionKind::codex}
            << QStringLiteral("3 sessions are still running") << QStringLiteral("2 requests to Codex") + more;
        // Codex is added first but Claude Code is named first, so the wording must not follow the
        // order in which the sessions were added.
        QTest::newRow("one to each agent")
            << QList<SessionKind>{SessionKind::codex, SessionKind::claude}
            << QStringLiteral("3 sessions are still running")
            << QStringLiteral("1 request to Claude Code and 1 request to Codex") + more;
    }
    void quitNamesTheRequestsNoAgentHasTaken() {
        QFETCH(QList<SessionKind>, holding);
        QFETCH(QString, message);
        QFETCH(QString, requests);
        QVERIFY(startShells(1));
        // Agents whose requests wait: the question reads the table of running sessions.
        QList<std::shared_ptr<TerminalSession>> agents;
        // These agents are not started. They are put into the table by hand with a request
        // pending, so the test needs neither agent program.
        for (const SessionKind kind : holding) {
            agents.append(
                std::make_shared<TerminalSession>(QUuid::createUuid(), kind, std::nullopt, workDir));
            agents.last()->setPending(QStringLiteral("look at a.txt"));
            SessionRegistry::shared().running.insert(agents.last()->id(), agents.last());
        }
        alerts->answer = 1; // Cancel
        QVERIFY(!app->confirmQuit());
        QCOMPARE(alerts->shown.size(), 1);
        QCOMPARE(alerts->shown[0].message, message);
        QCOMPARE(alerts->shown[0].informative,
                 requests + QStringLiteral("Quitting corvask stops the agents and shells it started."));
    }

    // A launch that another corvask did not answer says so and lets the user choose.
    void aSecondInstanceThatGotNoAnswerAsksBeforeRunning() {
        // Only the first button goes on; closing the alert counts as Quit. The list of alerts is
        // emptied each round so that the count of one holds for every answer.
        for (const int answer : {0, 1, -1}) {
            alerts->shown.clear();
            alerts->answer = answer;
            QCOMPARE(app->confirmBesideUnanswered(), answer == 0);
            QCOMPARE(alerts->shown.size(), 1);
            QCOMPARE(alerts->shown[0].message,
                     QStringLiteral("Another corvask is running but did not answer"));
            QCOMPARE(alerts->shown[0].buttons,
                     (QStringList{QStringLiteral("Open Anyway"), QStringLiteral("Quit")}));
        }
    }

    // The launch puts the program's own shortcuts, its hot key and its notifications in place.
    void launchInstallsTheShortcutsTheHotKeyAndTheNotifications() {
        // A stored chord on a key we have no key for is refused at once, whatever the desktop offers.
        GlobalHotKey::save(KeyCombo{999, KeyCombo::command, QStringLiteral("?")});
        // Asking for no chord succeeds, so the failure read after launch() comes from launch()
        // taking up the chord saved above.
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
        NotificationRouter& router = NotificationRouter::shared();
        // Kept to be put back later: the replacement refers to a local counter while the router is
        // shared, so it must not stay after the test. The router asks it once for each
        // notification, which makes the counter tell how many were heard.
        const std::function<bool()> kept = router.applicationIsActive;
        int heard = 0;
        router.applicationIsActive = [&heard] {
            ++heard;
            return true;
        };

        app->launch();
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::unsupported);
        TerminalSession session(QUuid::createUuid(), SessionKind::claude, std::nullopt, workDir);
        Q_EMIT SessionRegistry::shared().agentNotified(true, &session);
        QCOMPARE(heard, 1);
        // Each launch installs it; it still hears each notification once.
        router.install();
        // Had the second install() connected the router again, this one notification would raise
        // the counter from 1 to 3 instead of 2.
        Q_EMIT SessionRegistry::shared().agentNotified(false, &session);
        QCOMPARE(heard, 2);
        router.applicationIsActive = kept;
        QVERIFY(testing::writeSetting(QStringLiteral("switcherHotKey"), QVariant()));
        // Escape closes Settings only through the monitor, which the program tells of the window.
        Q_EMIT app->openSettings();
        // The QPointer turns null when the view is deleted, so the last check on it sees the
        // window destroyed and not merely hidden.
        const QPointer<SettingsView> settings = SettingsView::shared();
        QVERIFY(settings);
        // Without an active window there is no focus widget, and the key press below would have no
        // target.
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QVERIFY(settings->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!settings);

        QVERIFY(app->welcomeWindow()->isVisible());
        QCOMPARE(app->welcomeWindow()->windowTitle(), QStringLiteral("Welcome to corvask"));
        // With this on, Qt could quit by itself once the last window closes, before the app has
        // asked about running sessions.
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    }

    // The program never runs on unseen: the last repository window hands over to the welcome window,
    // and closing that one quits, asking first while sessions run.
    void theLastWindowClosingShowsTheWelcomeWindowWhoseClosingQuits() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The window is asked for through the shared WindowOpener and not through the app, so the
        // app's window actions are captured first.
        app->captureWindowActions();
        WindowOpener::shared().openRepositoryWindow(repo.path());
        QCOMPARE(app->repositoryWindows().size(), 1);
        QVERIFY(!app->welcomeWindow()->isVisible());
        // With a repository window open, the welcome window just goes.
        app->showWelcome();
        QVERIFY(app->welcomeWindow()->close());
        QCOMPARE(shell->exits, 0);

        app->repositoryWindows().first()->close();
        QTRY_VERIFY(app->repositoryWindows().isEmpty());
        QVERIFY(app->welcomeWindow()->isVisible());
        // The welcome window has the program's menus.
        QVERIFY(app->welcomeWindow()->findChild<QMenuBar*>());

        QVERIFY(startShells(2));
        alerts->answer = 1; // Cancel
        // close() returns false when the window refuses the close event, so Cancel has to reach
        // all the way back to the window.
        QVERIFY(!app->welcomeWindow()->close());
        QVERIFY(app->welcomeWindow()->isVisible());
        QCOMPARE(alerts->shown.size(), 1);
        QCOMPARE(alerts->shown[0].message, QStringLiteral("2 sessions are still running"));
        QCOMPARE(SessionRegistry::shared().running.size(), qsizetype(2));
        // The exit may arrive through the event loop, which is why the end of the test waits for
        // it; pending events run here before its absence is checked.
        QCoreApplication::processEvents();
        QCOMPARE(shell->exits, 0);

        alerts->answer = 0; // Quit
        QVERIFY(app->welcomeWindow()->close());
        QVERIFY(SessionRegistry::shared().running.isEmpty());
        QTRY_COMPARE(shell->exits, 1);
    }

    // Settings that cannot be read are set aside as they are, and the first window on screen says so
    // once, naming the copy: the welcome window in an alert, a repository window in its error alert.
    void setAsideSettingsAreSaidOnceInTheFrontWindow_data() {
        QTest::addColumn<bool>("repositoryWindow");
        QTest::newRow("welcome window") << false;
        QTest::newRow("repository window") << true;
    }
    void setAsideSettingsAreSaidOnceInTheFrontWindow() {
        QFETCH(bool, repositoryWindow);
        QVERIFY(testing::settle());
        const QString file = Preferences::standardFileName();
        // The value is 16 << 20, or 16,777,216, bytes long plus one, which takes it just past 16
        // MiB. The lines are otherwise well formed, so it is the size that makes the file
        // unreadable.
        const QByteArray settings =
            "[General]\nexternalEditor=zed\nrecentRepositories=" + QByteArray((16 << 20) + 1, 'a') + "\n";
        {
            // The scope closes the file, which writes out what is still buffered before the
            // settings are read again.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(settings), qint64(settings.size()));
        }
        // Has to be set before reload() prints the warning; Qt Test also fails the test if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to .*unreadable-")));
        QVERIFY(testing::reload());
        const QStringList copies =
            QDir(QFileInfo(file).path())
                .entryList({QFileInfo(file).fileName() + QStringLiteral(".unreadable-*")});
        // Exactly one copy, which is why it is removed at the end: the test runs once for each
        // row, and a leftover would make it two.
        QCOMPARE(copies.size(), 1);
        const QString copy = QFileInfo(file).path() + QLatin1Char('/') + copies.at(0);
        const QString said = Preferences::unreadableText(copy);
        // No window yet: it waits for one.
        QVERIFY(alerts->shown.isEmpty());

        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        if (repositoryWindow) {
            app->captureWindowActions();
            WindowOpener::shared().openRepositoryWindow(repo.path());
            RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
            QVERIFY(OperationStatus::of(*model).errorMessage());
            QVERIFY2(OperationStatus::of(*model).errorMessage()->endsWith(said),
                     qPrintable(*OperationStatus::of(*model).errorMessage()));
            OperationStatus::of(*model).dismissErrorMessage();
        } else {
            app->showWelcome();
            QCOMPARE(alerts->shown.size(), 1);
            QCOMPARE(alerts->shown[0].informative, said);
        }
        // Once: the next window to show says nothing of it.
        app->showWelcome();
        // The welcome window has used its one alert and must not add a second. The repository
        // window said it in its own error message, so there the count stays 0.
        QCOMPARE(alerts->shown.size(), repositoryWindow ? 0 : 1);
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll() == settings);
        QVERIFY(testing::settle());
        // The file in use is now smaller than the one set aside, so the oversized value was not
        // carried over.
        QVERIFY(QFileInfo(file).size() < settings.size());
        QVERIFY(QFile::remove(copy));
        if (repositoryWindow) app->repositoryWindows().first()->close();
        QTRY_VERIFY(app->repositoryWindows().isEmpty());
    }

    void aFolderInALinkedWorktreeOpensTheMainWindow() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The linked worktree lies outside the repository's folder, so its path alone does not
        // lead to the main window.
        QTemporaryDir outside;
        const QString linked = outside.path() + QStringLiteral("/fix");
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-b"),
                  QStringLiteral("fix"), linked});
        QTemporaryDir plain;

        app->launch();
        // The plain folder opens nothing and the other two belong to one repository, so three
        // folders make one window. The trailing /. checks that a path need not be clean to be
        // recognised.
        QCoro::waitFor(app->openFolders({plain.path(), linked + QStringLiteral("/."), repo.path()}));
        const QList<RepositoryWindow*> windows = app->repositoryWindows();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows[0]->root(), QDir::cleanPath(repo.path()));
        QVERIFY(windows[0]->screen()->availableGeometry().contains(windows[0]->frameGeometry()));
        QVERIFY(!app->welcomeWindow()->isVisible());
        // The worktree of the last folder is selected; the plain folder opened nothing.
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        // The last folder handed in decides the selection, which may settle later than the window
        // opens, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(testing::selectedWorktree(*model), QDir::cleanPath(repo.path()), 20000);
        // Handing in the linked folder again moves the selection in the open window instead of
        // adding a second window.
        QCoro::waitFor(app->openFolders({linked + QStringLiteral("/.")}));
        QTRY_COMPARE_WITH_TIMEOUT(testing::selectedWorktree(*model), linked, 20000);
        QCOMPARE(app->repositoryWindows().size(), 1);
    }

    // The command line, the desktop and a second corvask all hand folders in: one git opens no
    // repository in is said over the welcome window, never passed over in silence.
    void aHandedFolderThatOpensNothingSaysWhy() {
        TempRepo refused;
        refused.commitFile(QStringLiteral("a.txt"), "a\n");
        QTemporaryDir plain;
        // Git refuses a repository owned by another user. Changing the owner needs rights an
        // ordinary user lacks, so without them only the plain folder is handed in and one alert is
        // awaited instead of two.
        const bool owned = giveToAnotherUser(refused.path());
        QStringList folders{plain.path()};
        if (owned) folders << refused.path();

        app->launch(folders);
        QTRY_COMPARE_WITH_TIMEOUT(alerts->shown.size(), int(folders.size()), 20000);
        QVERIFY(app->repositoryWindows().isEmpty());
        QVERIFY(app->welcomeWindow()->isVisible());
        QCOMPARE(alerts->shown[0].message, QStringLiteral("Not a Git repository"));
        QCOMPARE(alerts->shown[0].informative,
                 plain.path() + QStringLiteral(" is not inside a Git working tree."));
        // The checks for the plain folder have run by now; only those for the refused repository
        // are left out.
        if (!owned) QSKIP("only root can hand a folder to another user");
        // The alerts come in the order of the folders, so the second one belongs to the refused
        // repository.
        QCOMPARE(alerts->shown[1].message, QStringLiteral("Git cannot open this folder"));
        QVERIFY(alerts->shown[1].informative.contains(
            QStringLiteral("git config --global --add safe.directory ") + refused.path()));
    }
};

CORVASK_SESSIONS_TEST_MAIN(CorvaskAppTest)
#include "test_corvask_app.moc"
