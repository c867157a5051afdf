/*
 * Drives the welcome window against a fake shell: where it settles on the screen, how it lists
 * recent paths, what opens or removes a repository, and when it shows the notice about git. Each
 * test builds its own WelcomeView on the app that init() takes from a new FakeShell. Roots that
 * would be opened reach the tests through callbacks set on the shared WindowOpener, and picked
 * folders come from the shell's chooser. Opening and the git check finish later, so those tests
 * poll with a time limit. The last test mainly saves pictures.
 */
#include "app/model/window_opener.h"
#include "app/shell/corvask_app.h"
#include "app/shell/recent_row.h"
#include "app/shell/welcome_view.h"
#include "app/ui/tokens.h"
#include "shell_fakes.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace corvask;
using namespace corvask::testing;

class WelcomeViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;
    // Borrowed from shell, which owns it; init() sets it anew before each test.
    CorvaskApp* app = nullptr;

    // Saves a picture of the shown view under the temp folder. A failed QVERIFY returns from this
    // helper only, so the calling test runs on, though it is still marked as failed.
    void grab(WelcomeView& view, const QString& name) {
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        QVERIFY(view.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

  private Q_SLOTS:
    void init() {
        shell = std::make_unique<FakeShell>();
        app = shell->app.get();
    }
    void cleanup() { shell.reset(); }

    // A welcome window that would reach below its screen goes up onto it, whole.
    void staysWithinItsScreen() {
        WelcomeView view(app);
        const QRect available = view.screen()->availableGeometry();
        // Half of the window's height starts below the available area, so the test passes only if
        // showing the view moves it up.
        view.move(available.left() + 40, available.bottom() - view.height() / 2);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The frame includes the title bar, which the view's own geometry leaves out.
        const QRect frame = view.frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(available.width())
                                                           .arg(available.height())));
    }

    void listsRecentsNewestFirstOrSaysThereAreNone() {
        WelcomeView view(app);
        view.setRecents({});
        QVERIFY(view.rows().isEmpty());
        const QString home = QDir::homePath();
        // One path lies under the home folder, which is shown as "~"; the other ends in a slash,
        // which must not leave its name empty: "/srv/git/tools/" gives "tools" in "/srv/git".
        view.setRecents({home + QStringLiteral("/src/app"), QStringLiteral("/srv/git/tools/")});
        const QList<RecentRow*> rows = view.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->name(), QStringLiteral("app"));
        QCOMPARE(rows[0]->location(), QStringLiteral("~/src"));
        QCOMPARE(rows[1]->name(), QStringLiteral("tools"));
        QCOMPARE(rows[1]->location(), QStringLiteral("/srv/git"));
        QCOMPARE(rows[1]->height() == 0 || rows[1]->sizeHint().height() == RecentRow::rowHeight, true);
    }

    void aRowOpensItsUrlAndItsMenuRemovesIt() {
        TempRepo repo;
        QStringList opened;
        app->captureWindowActions();
        // Instead of opening windows, the opener now hands each root to this callback, which
        // appends it to the list.
        WindowOpener::shared().captureWindowActions([&](const QString& root) { opened.append(root); },
                                                    [](const QString&) {});
        WelcomeView view(app);
        view.setRecents({repo.path()});
        view.rows()[0]->click();
        // Opening is not immediate. Waiting for the first root here means the two key presses
        // below account for exactly the second and third entries.
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{repo.path()}, 10000);
        // The keyboard opens it too, with Return as with Space.
        QTest::keyClick(view.rows()[0], Qt::Key_Return);
        QTest::keyClick(view.rows()[0], Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(opened, (QStringList{repo.path(), repo.path(), repo.path()}), 10000);

        QSignalSpy removed(&view, &WelcomeView::removeRequested);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The menu runs its own loop: answer it from there once it is up.
        QTimer answer;
        // Looks for the popup every 10 ms; a tick that finds none returns and leaves the timer
        // running for the next.
        connect(&answer, &QTimer::timeout, [&answer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Stopped before the action is triggered, so that a later tick cannot answer the same
            // menu twice.
            answer.stop();
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Remove from Recent"));
            menu->actions()[0]->trigger();
            menu->close();
        });
        answer.start(10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                view.rows()[0]->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view.rows()[0], &event);
        // wait() returns true only for a signal emitted after it is called, so the request has to
        // arrive once sendEvent has returned.
        QVERIFY(removed.wait(5000));
        QCOMPARE(removed[0][0].toString(), repo.path());
    }

    void openRepositoryAskesForAFolderAndOpensItsRoot() {
        TempRepo repo;
        QDir(repo.path()).mkpath(QStringLiteral("sub"));
        QStringList opened;
        WelcomeView view(app);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        WindowOpener::shared().captureWindowActions([&](const QString& root) { opened.append(root); },
                                                    [](const QString&) {});
        // The folder picked lies inside the repository, yet the root is what must open. There is
        // one answer for two questions, so the second counts as cancelled.
        shell->chooser->answers = {repo.path() + QStringLiteral("/sub")};
        QTest::keyClick(&view, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{QDir::cleanPath(repo.path())}, 10000);
        // Cancelled: nothing more opens.
        view.openButton()->click();
        // One question came from the shortcut and one from the button.
        QCOMPARE(shell->chooser->asked.size(), 2);
        // Gives a wrongly started opening time to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(opened.size(), 1);
        QVERIFY(shell->alerts->shown.isEmpty());
    }

    void missingGitShowsTheNoticeUntilGitRuns() {
        WelcomeView view(app);
        bool installed = false;
        // The check reads the local variable by reference, so flipping it later changes the next
        // answer.
        view.gitCheck = [&installed] { return installed; };
        QVERIFY(!view.gitMissing());
        view.show();
        // Before the window is shown nothing counts as missing; showing it starts the check, which
        // ends later.
        QTRY_VERIFY_WITH_TIMEOUT(view.gitMissing(), 10000);
        QVERIFY(view.missingGitNotice()->isVisible());
        QVERIFY(view.openButton()->isEnabled());
        installed = true;
        // Runs the check again and blocks until it has finished, so the result can be read without
        // polling.
        QCoro::waitFor(view.checkGit());
        QVERIFY(!view.gitMissing());
        QVERIFY(!view.missingGitNotice()->isVisible());
    }

    void grabsLightAndDark() {
        const QString home = QDir::homePath();
        const QStringList recents{
            home + QStringLiteral("/src/corvask"), home + QStringLiteral("/src/payments-service"),
            QStringLiteral("/srv/git/very/long/path/that/needs/to/be/shortened/in/the/middle/"
                           "to/fit/the/row/tools")};
        // Each view lives in its own block and is gone before the next one is built.
        for (const bool dark : {false, true}) {
            {
                WelcomeView view(app);
                Tokens::forceAppearance(&view, dark);
                // A fixed answer keeps the picture the same whether or not the machine has git.
                view.gitCheck = [] { return true; };
                view.setRecents(recents);
                grab(view, dark ? QStringLiteral("welcome-dark") : QStringLiteral("welcome-light"));
            }
            {
                WelcomeView view(app);
                Tokens::forceAppearance(&view, dark);
                view.gitCheck = [] { return false; };
                view.setRecents({});
                // Shown before the grab, because the notice appears only after the check has
                // ended.
                view.show();
                QTRY_VERIFY_WITH_TIMEOUT(view.gitMissing(), 10000);
                grab(view,
                     dark ? QStringLiteral("welcome-nogit-dark") : QStringLiteral("welcome-nogit-light"));
            }
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(WelcomeViewTest)
#include "test_welcome_view.moc"
