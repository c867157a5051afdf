/*
 * Checks the menu bar of a repository window against real repository models and their session
 * stores: which items it holds, on which chords, and which are enabled as sessions open, split,
 * zoom and close. The helpers find menus and items by their exact text and flatten what is enabled
 * into one list, so each state is checked by a single comparison in menu order. Every test gets a
 * fresh fake shell, but the repository registry and the front repository are shared by the whole
 * process, so the front model has to be cleared between tests. The sessions factory is set on the
 * registry before the first test asks it for a model.
 */
#include "app/model/front_repository.h"
#include "app/model/repository_fixture.h"
#include "app/model/repository_registry.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/app_commands.h"
#include "app/shell/repository_window.h"
#include "app/shell/shell_fakes.h"
#include "app/terminal/terminal_emulator.h"
#include "app/ui/key_chords.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"
#include "support/worktree_state_writer.h"

#include <QMenu>
#include <QMenuBar>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

// Matches the raw title, so the mnemonic ampersand belongs to it: "&File" is found, "File" is not.
// A missing menu ends the whole test program, which lets callers use the result without a null
// check.
QMenu* menu(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == title) return action->menu();
    qFatal("no menu %s", qPrintable(title));
}

// Looks only at the direct entries of the menu; for an item of a submenu, pass that submenu. As in
// menu(), no match ends the program.
QAction* item(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    qFatal("no item %s", qPrintable(text));
}

// Writes separators as "---", so a comparison also fixes how the items are grouped. A submenu
// appears by its title alone.
QStringList texts(QMenu* menu) {
    QStringList list;
    for (QAction* action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return list;
}

// The enabled items of the Session menu (submenu items as "Submenu/Item"), Close Session first.
QStringList enabled(QMenuBar* bar) {
    QStringList list;
    // Close Session sits in the File menu, so it needs a lookup of its own before the walk through
    // the Session menu.
    if (item(menu(bar, QStringLiteral("&File")), QStringLiteral("Close Session"))->isEnabled())
        list << QStringLiteral("Close Session");
    for (QAction* action : menu(bar, QStringLiteral("&Session"))->actions()) {
        // A disabled submenu is skipped together with its items, even if those are enabled
        // themselves.
        if (action->isSeparator() || !action->isEnabled()) continue;
        list << action->text();
        if (action->menu())
            for (QAction* inner : action->menu()->actions())
                if (inner->isEnabled()) list << action->text() + QLatin1Char('/') + inner->text();
    }
    return list;
}

// What enabled() reports for the submenu once a session is open: its title, Session 1 to 8 and
// Last Session, ten entries. The number of sessions plays no part; with one tab open, Session 5 is
// still expected here.
QStringList selectSessionItems() {
    QStringList list{QStringLiteral("Select Session")};
    for (int n = 1; n <= 8; ++n)
        list << QStringLiteral("Select Session/Session %1").arg(n);
    return list << QStringLiteral("Select Session/Last Session");
}

} // namespace

// Qt Test calls initTestCase() once and wraps each test in init() and cleanup(). Windows are
// locals of the tests, so they are gone before cleanup() destroys the shell whose app they were
// given.
class SessionMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;
    RecordingWatchers watchers;

  private Q_SLOTS:
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() {
        shell.reset();
        // A window gone lets the front follow the active window once events run: before the next test.
        QCoreApplication::processEvents();
        // Comes after the events, because handling them can give the front a model again.
        FrontRepository::shared().setModel(nullptr);
    }

    void theMenusHoldTheItemsInOrderWithTheirChords() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        QMenuBar* bar = window.menuBar();
        QStringList titles;
        for (QAction* action : bar->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Session", "&Review", "&Help"}));
        // Only the first five entries are compared; what follows the separator in the File menu is
        // left open here.
        QCOMPARE(texts(menu(bar, QStringLiteral("&File"))).mid(0, 5),
                 (QStringList{"New Repository…", "Open Repository…", "Clone Repository…", "Close Session",
                              "---"}));
        QMenu* session = menu(bar, QStringLiteral("&Session"));
        // The positions matter beyond this test: itemsFollowTheFrontModelAndItsSessions() takes
        // the zoom item by its index, 15 counted from zero with separators included.
        QCOMPARE(texts(session),
                 (QStringList{"Command Palette…", "---", "New Session", "Reopen Closed Session",
                              "Send Selection to Agent", "---", "Split Right", "Split Down", "---",
                              "Previous Session", "Next Session", "---", "Previous Pane", "Next Pane",
                              "Select Pane", "Maximize Pane", "Select Session"}));
        QCOMPARE(texts(item(session, QStringLiteral("Select Pane"))->menu()),
                 (QStringList{"Pane on the Left", "Pane on the Right", "Pane Above", "Pane Below"}));
        QCOMPARE(texts(item(session, QStringLiteral("Select Session"))->menu()),
                 (QStringList{"Session 1", "Session 2", "Session 3", "Session 4", "Session 5", "Session 6",
                              "Session 7", "Session 8", "Last Session"}));

        // Each item's chord is the one of the shortcut table, with its title.
        const QList<std::pair<QString, ActionId>> chords = {
            {"Command Palette…", ActionId::commandPalette},
            {"New Session", ActionId::newSession},
            {"Reopen Closed Session", ActionId::reopenClosedSession},
            {"Send Selection to Agent", ActionId::sendSelectionToAgent},
            {"Split Right", ActionId::splitRight},
            {"Split Down", ActionId::splitDown},
            {"Previous Session", ActionId::previousTab},
            {"Next Session", ActionId::nextTab},
            {"Previous Pane", ActionId::previousPane},
            {"Next Pane", ActionId::nextPane},
            {"Maximize Pane", ActionId::zoomPane},
        };
        // Compares with the table instead of literal keys, so changing a chord there needs no
        // change here as long as the menu reads it from the table.
        for (const auto& [title, id] : chords)
            QCOMPARE(item(session, title)->shortcut(), KeyChords::keys(id));
        QMenu* panes = item(session, QStringLiteral("Select Pane"))->menu();
        const std::pair<const char*, ActionId> directions[] = {{"Pane on the Left", ActionId::paneLeft},
                                                               {"Pane on the Right", ActionId::paneRight},
                                                               {"Pane Above", ActionId::paneUp},
                                                               {"Pane Below", ActionId::paneDown}};
        for (const auto& [title, id] : directions)
            QCOMPARE(item(panes, QString::fromUtf8(title))->shortcut(), KeyChords::keys(id));
        QMenu* numbers = item(session, QStringLiteral("Select Session"))->menu();
        // Finds the id by arithmetic: the entry at index n must carry the chord of tab1 + n, so
        // Session 3, at index 2, goes with tab1 + 2. This needs the tab ids to be consecutive in
        // ActionId, in the order of the menu.
        for (QAction* action : numbers->actions())
            QCOMPARE(action->shortcut(), KeyChords::keys(ActionId(int(ActionId::tab1) +
                                                                  int(numbers->actions().indexOf(action)))));
        // Last Session was compared with the table above; this fixes the actual keys.
        QCOMPARE(item(numbers, QStringLiteral("Last Session"))->shortcut(),
                 QKeySequence(Qt::ALT | Qt::Key_9));
        // One meaning for the chord: it closes sessions, never the window.
        QMenu* file = menu(bar, QStringLiteral("&File"));
        QCOMPARE(item(file, QStringLiteral("Close Session"))->shortcut(),
                 KeyChords::keys(ActionId::closeSession));
        QVERIFY(item(file, QStringLiteral("Close Window"))->shortcut().isEmpty());
    }

    // Enabled states and the zoom title follow the front model and its store as they change, by the
    // rules the monitor dispatches with: the chords act only through enabled items.
    void itemsFollowTheFrontModelAndItsSessions() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QMenuBar* bar = window.menuBar();
        // Cleared before the window is shown, so the first check sees the menu without a front
        // model, where only the palette item stays enabled.
        FrontRepository::shared().setModel(nullptr);
        QCOMPARE(enabled(bar), QStringList{"Command Palette…"});
        item(menu(bar, QStringLiteral("&Session")), QStringLiteral("Command Palette…"))
            ->trigger(); // nothing to do

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The front follows the active window through events, so it is polled instead of read
        // once.
        QTRY_COMPARE(FrontRepository::shared().model(), model);
        const QString worktree = WorktreeState::of(*model).selectedPath();
        SessionStore& store = SessionStore::of(*model);
        // No session: nothing to select, and no terminal text to send.
        const QStringList always{"Command Palette…", "New Session"};
        QCOMPARE(enabled(bar), always);

        const auto first = store.open(SessionKind::shell, worktree, false);
        const QStringList oneTab =
            QStringList{"Close Session"} + always + QStringList{"Split Right", "Split Down"};
        // With a single tab there is nothing to step to, so Previous Session and Next Session are
        // absent, and so is Reopen Closed Session, as nothing has been closed yet.
        QCOMPARE(enabled(bar), oneTab + selectSessionItems());

        const auto second = store.open(SessionKind::shell, worktree, false);
        const QStringList twoTabs = oneTab + QStringList{"Previous Session", "Next Session"};
        QCOMPARE(enabled(bar), twoTabs + selectSessionItems());

        // The split adds a pane to the current tab and no new tab, so the expected list keeps the
        // entries of two tabs and gains the pane items.
        const auto split = store.split(PaneAxis::vertical, worktree, false);
        QVERIFY(split);
        const QStringList paneItems{"Previous Pane",
                                    "Next Pane",
                                    "Select Pane",
                                    "Select Pane/Pane on the Left",
                                    "Select Pane/Pane on the Right",
                                    "Select Pane/Pane Above",
                                    "Select Pane/Pane Below",
                                    "Maximize Pane"};
        // All four directions are enabled with just two panes; they don't depend on a neighbour
        // being there.
        QCOMPARE(enabled(bar), twoTabs + paneItems + selectSessionItems());

        // The zoom chord maximizes the pane and restores the panes; the title says which comes next.
        QMenu* session = menu(bar, QStringLiteral("&Session"));
        // Taken by position and kept, because the text of this item changes below and a lookup by
        // title would then end the program.
        QAction* zoom = session->actions().at(15);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(store.currentTab(worktree)->zoomed);
        QCOMPARE(zoom->text(), QStringLiteral("Restore Panes"));
        // A maximized pane hides the others: no moving between panes until it is restored.
        QCOMPARE(enabled(bar), twoTabs + QStringList{"Restore Panes"} + selectSessionItems());
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(!store.currentTab(worktree)->zoomed);
        QCOMPARE(zoom->text(), QStringLiteral("Maximize Pane"));

        // Closing a session that never started asks nothing, and it can come back.
        QVERIFY(AppCommands::closeSession(model));
        QVERIFY(shell->alerts->shown.isEmpty());
        // The active session was the one made by the split, so that one is gone and its tab is
        // back to a single pane, which is why Previous Pane is disabled again.
        QVERIFY(!store.session(split->id()));
        QVERIFY(enabled(bar).contains(QStringLiteral("Reopen Closed Session")));
        QVERIFY(!enabled(bar).contains(QStringLiteral("Previous Pane")));

        // Alt+9 goes to the last of three tabs, Alt+5 is past them and does nothing.
        const auto third = store.open(SessionKind::shell, worktree, false);
        // The new tab is the active one, so going to the first tab makes the move made by Alt+9
        // visible.
        QTest::keyClick(&window, Qt::Key_1, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), first);
        QTest::keyClick(&window, Qt::Key_9, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), third);
        QTest::keyClick(&window, Qt::Key_5, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), third);
        QTest::keyClick(&window, Qt::Key_2, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), second);

        // Another worktree shown: its own (none) count, not the ones above.
        Linked other;
        RegisteredModel elsewhere = RepositoryRegistry::shared().model(other.repo.path());
        FrontRepository::shared().setModel(elsewhere);
        // Reopen Closed Session is missing here although the first model has a closed session:
        // closed sessions count per model too.
        QCOMPARE(enabled(bar), always);
        // Selecting the linked worktree of the second repository must not bring in sessions from
        // elsewhere either.
        WorktreeStateWriter::setSelectedPath(WorktreeState::of(*elsewhere), other.linked);
        QVERIFY(!enabled(bar).contains(QStringLiteral("Close Session")));
        FrontRepository::shared().setModel(model);
        // Spelled out because Reopen Closed Session falls between New Session and Split Right in
        // menu order, so it can't be appended to twoTabs.
        const QStringList back{"Close Session",         "Command Palette…", "New Session",
                               "Reopen Closed Session", "Split Right",      "Split Down",
                               "Previous Session",      "Next Session"};
        QCOMPARE(enabled(bar), back + selectSessionItems());
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Tokens::palette(dark));
            session->popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitForWindowExposed(session));
            QVERIFY(saveGrab(*session, dark ? QStringLiteral("session-menu-dark.png")
                                            : QStringLiteral("session-menu-light.png")));
            // Closed before the next round, so the menu pops up anew under the other palette.
            session->close();
        }
        // The palette belongs to the application, so it is put back to light for whatever runs
        // next.
        QApplication::setPalette(Tokens::palette(false));
        window.hide();
        settle(*model);
        settle(*elsewhere);
    }
};

// The test class is declared in a .cpp, so the moc output for its Q_OBJECT has to be included
// after it.
CORVASK_SESSIONS_TEST_MAIN(SessionMenuTest)
#include "test_session_menu.moc"
