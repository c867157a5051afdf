/*
 * Checks the menu bar that repository windows and the welcome window share: its order, shortcuts,
 * enabled states and what triggering a few items does. Tests find actions by their visible text
 * and trigger them directly, and they emit aboutToShow by hand where a menu refreshes its items on
 * opening. The front repository and the clone request are shared objects, so a test that sets one
 * must leave it reset for the next.
 */
#include "app/model/answering_chooser.h"
#include "app/model/changes_state.h"
#include "app/model/front_repository.h"
#include "app/model/history_operations.h"
#include "app/model/operation_status.h"
#include "app/model/repository_fixture.h"
#include "app/model/repository_registry.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/application_menus.h"
#include "app/shell/clone_request.h"
#include "app/shell/repository_window.h"
#include "app/shell/welcome_view.h"
#include "app/ui/key_chords.h"
#include "app/ui/tokens.h"
#include "kit/review/discard_record.h"
#include "shell_fakes.h"
#include "support/registered_model.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Separators become "---", so a single list comparison checks the grouping as well as the order.
QStringList texts(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* action : actions)
        list.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return list;
}

// The title must match exactly, mnemonic ampersand included: "&File" is found, "File" is not. A
// miss returns null, which item() would dereference.
QMenu* menu(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == title) return action->menu();
    return nullptr;
}

// A missing item ends the whole test program through qFatal, so callers can use the result without
// a null check.
QAction* item(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    qFatal("no item %s", qPrintable(text));
}

} // namespace

class ApplicationMenusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }

    void init() { shell = std::make_unique<FakeShell>(); }
    // The front model is released before the application object goes, so the shared holder does
    // not carry a model into the next test.
    void cleanup() {
        FrontRepository::shared().setModel(nullptr);
        shell.reset();
    }

    // The bar holds every menu in the desktop's order; each menu its commands by group.
    void theMenusHoldTheirItemsInOrder() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        QCOMPARE(texts(window.menuBar()->actions()),
                 (QStringList{"&File", "&Edit", "&View", "&Session", "&Review", "&Help"}));
        QCOMPARE(texts(menu(window.menuBar(), QStringLiteral("&File"))->actions()),
                 (QStringList{"New Repository…", "Open Repository…", "Clone Repository…", "Close Session",
                              "---", "Apply Patch…", "---", "Welcome Window", "---", "Settings…", "---",
                              "Close Window", "Quit"}));
        QCOMPARE(texts(menu(window.menuBar(), QStringLiteral("&Edit"))->actions()),
                 (QStringList{"Undo", "---", "Find…", "Find Next", "Find Previous", "---", "Clear Buffer"}));
        QCOMPARE(texts(menu(window.menuBar(), QStringLiteral("&View"))->actions()),
                 (QStringList{"Bigger", "Smaller", "Actual Size"}));
        QCOMPARE(texts(menu(window.menuBar(), QStringLiteral("&Help"))->actions()),
                 (QStringList{"Keyboard Shortcuts", "Check for Updates…", "---", "About Corvask"}));
        // The expected keys come from KeyChords rather than being spelled out, so this checks that
        // each item is wired to its action id, not which keys are chosen.
        const std::pair<const char*, ActionId> chords[] = {
            {"New Repository…", ActionId::newRepository},
            {"Welcome Window", ActionId::welcomeWindow},
            {"Quit", ActionId::quit},
        };
        QMenu* file = menu(window.menuBar(), QStringLiteral("&File"));
        for (const auto& [title, id] : chords)
            QCOMPARE(item(file, QString::fromUtf8(title))->shortcut(), KeyChords::keys(id));
        QMenu* edit = menu(window.menuBar(), QStringLiteral("&Edit"));
        QCOMPARE(item(edit, QStringLiteral("Clear Buffer"))->shortcut(),
                 KeyChords::keys(ActionId::clearBuffer));
        QMenu* view = menu(window.menuBar(), QStringLiteral("&View"));
        QCOMPARE(item(view, QStringLiteral("Actual Size"))->shortcut(),
                 KeyChords::keys(ActionId::actualFontSize));
    }

    // Before any repository opens, the welcome window reaches Settings, the shortcuts and a new
    // repository through the same bar.
    void theWelcomeWindowHasTheMenusToo() {
        WelcomeView welcome(shell->app.get());
        auto* bar = welcome.findChild<QMenuBar*>();
        QVERIFY(bar);
        QCOMPARE(texts(bar->actions()),
                 (QStringList{"&File", "&Edit", "&View", "&Session", "&Review", "&Help"}));
        // Each pair gives a menu and one item in it; the item's title doubles as the failure
        // message, which tells the three cases apart.
        for (const auto& [name, title] :
             {std::pair("&File", "Settings…"), std::pair("&File", "New Repository…"),
              std::pair("&Help", "Keyboard Shortcuts")}) {
            QMenu* each = menu(bar, QString::fromUtf8(name));
            // Emitting the signal runs the menu's refresh handlers without putting a popup on
            // screen, so the enabled state read next is the one a user would see.
            Q_EMIT each->aboutToShow();
            QVERIFY2(item(each, QString::fromUtf8(title))->isEnabled(), title);
        }
    }

    void applyPatchFollowsTheFrontModel() {
        TempRepo repo;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QAction* patch =
            item(menu(window.menuBar(), QStringLiteral("&File")), QStringLiteral("Apply Patch…"));
        // Shared ownership lets the test go on reading what was asked after handing the chooser to
        // the model.
        auto chooser = std::make_shared<AnsweringChooser>();
        HistoryOperations::of(*model).setFileChooser(chooser);
        // No aboutToShow is emitted between these checks, so the action has to follow the front
        // model by itself, both when it is cleared and when it is set.
        FrontRepository::shared().setModel(nullptr);
        QVERIFY(!patch->isEnabled());
        FrontRepository::shared().setModel(model);
        QVERIFY(patch->isEnabled());
        // The front model asks for the patch file; the cancelled panel applies nothing.
        patch->trigger();
        // The request is made asynchronously after the trigger, so it is waited for; a size of
        // exactly 1 also rules out a second panel.
        QTRY_COMPARE(chooser->asked.size(), 1);
        QVERIFY(chooser->asked.first().startsWith(QStringLiteral("open Apply: ")));
    }

    // Edit > Undo, on the desktop's undo key, takes back the newest discard; text fields and terminals
    // claim that key first, so it acts only outside them.
    void undoTakesBackTheNewestDiscard() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "changed\n");
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        // Runs the model's start to its end first, so the edit made above is already listed as a
        // change when the test looks for it.
        run(model.start());
        FrontRepository::shared().setModel(model);
        QMenu* edit = menu(window.menuBar(), QStringLiteral("&Edit"));
        QAction* undo = item(edit, QStringLiteral("Undo"));
        // The standard key resolves to the platform's own undo binding, so no literal key is tied
        // to one desktop.
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        Q_EMIT edit->aboutToShow();
        QVERIFY(!undo->isEnabled());

        QCOMPARE(ChangesState::of(*model).changes().size(), 1);
        // The file goes from "changed" back to the committed "a" here, and the undo below must
        // bring "changed" back, which shows that the discarded content was kept.
        run(ReviewOperations::of(*model).discard(ChangesState::of(*model).changes().first(), std::nullopt));
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("a\n"));
        // The record announces the discard, so the undo key acts at once, before the menu is opened.
        QVERIFY(undo->isEnabled());
        Q_EMIT edit->aboutToShow();
        QVERIFY(undo->isEnabled());
        // The label names what would be undone, in contrast to the plain "Undo" by which the item
        // was found; the action pointer stays valid although its text changes.
        QCOMPARE(undo->text(), QStringLiteral("Undo Discard"));
        undo->trigger();
        QTRY_COMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));
        QTRY_VERIFY(ReviewState::of(*model).discards().isEmpty());
        // Undo restores the file, drops the record and ends its operation at separate moments.
        // Waiting for the last of these keeps the disabled check below from being read while the
        // operation is still running.
        QTRY_VERIFY(!OperationStatus::of(*model).operation());
        QVERIFY(!undo->isEnabled());
        Q_EMIT edit->aboutToShow();
        QVERIFY(!undo->isEnabled());
    }

    void cloneOpensTheWelcomeWindowWithItsSheet() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        QMenu* file = menu(window.menuBar(), QStringLiteral("&File"));
        QAction* clone = item(file, QStringLiteral("Clone Repository…"));
        // Enabled before any clone sheet listens: the welcome window brings its own.
        Q_EMIT file->aboutToShow();
        QVERIFY(clone->isEnabled());
        // Asking the application for its welcome window must not show it; only the clone command
        // may do that.
        QVERIFY(!shell->app->welcomeWindow()->isVisible());
        clone->trigger();
        QVERIFY(shell->app->welcomeWindow()->isVisible());
        QVERIFY(CloneRequest::shared().isShown());
        // The request is a shared object, so it is put back by hand; otherwise a later test would
        // find the sheet already requested.
        CloneRequest::shared().setIsShown(false);
        shell->app->welcomeWindow()->close();

        // The plain command must bring the window back after it was closed, this time without
        // asking for a clone.
        item(file, QStringLiteral("Welcome Window"))->trigger();
        QVERIFY(shell->app->welcomeWindow()->isVisible());
        shell->app->welcomeWindow()->close();
    }

    void checkForUpdatesSaysWhereANewerVersionComesFrom() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        QAction* updates =
            item(menu(window.menuBar(), QStringLiteral("&Help")), QStringLiteral("Check for Updates…"));
        QVERIFY(updates->isEnabled());
        updates->trigger();
        // Exactly one alert, recorded by the fake, so no real dialog blocks the test.
        QCOMPARE(shell->alerts->shown.size(), 1);
        QCOMPARE(shell->alerts->shown.first().message, QStringLiteral("corvask does not update itself"));
        // No package of corvask exists: a newer one is built as this one was.
        const QString informative = shell->alerts->shown.first().informative;
        QVERIFY(informative.contains(QStringLiteral("make run")));
        QVERIFY(!informative.contains(QStringLiteral("package")));
    }

    // Writes one picture of the open File menu for each appearance. They are for looking at: the
    // test checks only that the menu was shown and the image saved, not what it looks like.
    void grabsTheFileMenuInLightAndDark() {
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        // Succeeds when the folder already exists, so a repeated run overwrites the earlier
        // pictures.
        QDir().mkpath(folder);
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        for (const bool dark : {false, true}) {
            // The palette is set on the whole application, so it is put back to light after the
            // loop. The first pass, with dark false, saves file-menu-light.png; the second saves
            // file-menu-dark.png.
            QApplication::setPalette(Tokens::palette(dark));
            QMenu* file = menu(window.menuBar(), QStringLiteral("&File"));
            file->popup(QPoint(0, 0));
            // popup() returns at once, unlike exec(), so the menu must be waited for before it is
            // grabbed.
            QVERIFY(QTest::qWaitForWindowExposed(file));
            QVERIFY(file->grab().save(folder +
                                      QStringLiteral("/file-menu-%1.png")
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            file->close();
        }
        QApplication::setPalette(Tokens::palette(false));
    }
};

CORVASK_WIDGETS_TEST_MAIN(ApplicationMenusTest)
#include "test_application_menus.moc"
