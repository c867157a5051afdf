/*
 * Fills a menu bar with the session commands and keeps their enabled state in step with the front
 * repository. The constructor creates the actions first, then listens for a change of front model;
 * follow() moves the signal connections over to the new model and its store and ends in update(),
 * which works out every state afresh. Choosing an item takes a separate path: onFront() fetches
 * the model, store and worktree at that moment and passes them to the item's lambda, so the
 * lambdas hold no model that could go stale. Close Session goes through closeSession() instead,
 * because it may have to ask first.
 */
#include "app/sessions/session_commands.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"
#include "app/sessions/session_store.h"
#include "app/shell/application_menus.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "app/ui/alerts.h"

#include <QMenu>
#include <QMenuBar>

namespace corvask {

namespace {

const QString fileTitle = QStringLiteral("&File");
const QString sessionTitle = QStringLiteral("&Session");

// The front model with its store and worktree; every item reads them when it is chosen.
template <typename Act> void onFront(Act act) {
    // Without a front repository the item does nothing, so the lambdas can take the model and
    // store by reference without checking.
    RepositoryModel* model = FrontRepository::shared().model();
    if (model) act(*model, SessionStore::of(*model), model->selectedPath());
}

// The context bounds the connection's life: once that object is destroyed, Qt no longer calls act.
// Passing no chord leaves the item without a shortcut.
QAction* addItem(QMenu* menu, const QString& title, std::optional<ChordId> chord, QObject* context,
                 std::function<void()> act) {
    QAction* action = menu->addAction(title, context, std::move(act));
    if (chord) action->setShortcut(KeyChords::keys(*chord));
    return action;
}

} // namespace

// Built on the first call and shared from then on. The order here is the order of the Select Pane
// submenu.
const QList<PaneShortcut>& PaneShortcut::all() {
    static const QList<PaneShortcut> list = {
        {QStringLiteral("Pane on the Left"), ChordId::paneLeft, PaneDirection::left},
        {QStringLiteral("Pane on the Right"), ChordId::paneRight, PaneDirection::right},
        {QStringLiteral("Pane Above"), ChordId::paneUp, PaneDirection::up},
        {QStringLiteral("Pane Below"), ChordId::paneDown, PaneDirection::down},
    };
    return list;
}

void SessionCommands::attach(QMenuBar* bar, RepositoryWindow* window) {
    // The bar is the QObject parent and deletes this object with itself, so the pointer need not
    // be kept.
    new SessionCommands(bar, window);
}

SessionCommands::SessionCommands(QMenuBar* bar, RepositoryWindow* window) : QObject(bar) {
    // Without a window the bar stands in, so the connections still end with an object that lives
    // as long as the menus.
    QObject* context = window ? static_cast<QObject*>(window) : bar;

    // At the end of the File menu's first group: the New, Open and Clone items.
    QMenu* file = ApplicationMenus::menu(bar, fileTitle);
    // Made by hand and not through addItem(), which can only append at the end of a menu.
    close = new QAction(QStringLiteral("Close Session"), file);
    connect(close, &QAction::triggered, context, [] { closeSession(); });
    // Stays null when the menu has no separator; insertAction() then appends, which is still the
    // end of the only group.
    QAction* groupEnd = nullptr;
    for (QAction* action : file->actions())
        if (action->isSeparator()) {
            groupEnd = action;
            break;
        }
    file->insertAction(groupEnd, close);

    QMenu* menu = ApplicationMenus::menu(bar, sessionTitle);
    addItem(menu, QStringLiteral("Command Palette…"), ChordId::commandPalette, context, [] {
        onFront([](RepositoryModel& model, SessionStore&, const QString&) { model.setShowsPalette(true); });
    });
    menu->addSeparator();
    newSession = addItem(menu, QStringLiteral("New Session"), ChordId::newSession, context, [] {
        onFront([](RepositoryModel& model, SessionStore&, const QString&) { model.newSession(); });
    });
    reopen =
        addItem(menu, QStringLiteral("Reopen Closed Session"), ChordId::reopenClosedSession, context, [] {
            onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
                store.reopenClosed(worktree, true);
            });
        });
    addItem(menu, QStringLiteral("Send Selection to Agent"), ChordId::sendSelectionToAgent, context, [] {
        onFront([](RepositoryModel& model, SessionStore&, const QString&) { model.sendSelectionToAgent(); });
    });
    menu->addSeparator();
    // The axis is the one the panes line up along: horizontal puts the new pane beside the active
    // one, vertical puts it below.
    splitRight = addItem(menu, QStringLiteral("Split Right"), ChordId::splitRight, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.split(PaneAxis::horizontal, worktree, true);
        });
    });
    splitDown = addItem(menu, QStringLiteral("Split Down"), ChordId::splitDown, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.split(PaneAxis::vertical, worktree, true);
        });
    });
    menu->addSeparator();
    // The offset is a step through the worktree's tabs, and cycleTab() wraps at both ends, so two
    // tabs are enough for either item to have a target.
    previousSession = addItem(menu, QStringLiteral("Previous Session"), ChordId::previousTab, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.cycleTab(-1, worktree);
        });
    });
    nextSession = addItem(menu, QStringLiteral("Next Session"), ChordId::nextTab, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.cycleTab(1, worktree);
        });
    });
    menu->addSeparator();
    previousPane = addItem(menu, QStringLiteral("Previous Pane"), ChordId::previousPane, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.cyclePane(-1, worktree);
        });
    });
    nextPane = addItem(menu, QStringLiteral("Next Pane"), ChordId::nextPane, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.cyclePane(1, worktree);
        });
    });
    selectPane = menu->addMenu(QStringLiteral("Select Pane"));
    for (const PaneShortcut& pane : PaneShortcut::all()) {
        // Copied out of the loop variable, since the lambda runs long after the loop has ended.
        const PaneDirection direction = pane.direction;
        addItem(selectPane, pane.title, pane.key, context, [direction] {
            onFront([direction](RepositoryModel&, SessionStore& store, const QString& worktree) {
                store.focusPane(direction, worktree);
            });
        });
    }
    zoom = addItem(menu, QStringLiteral("Maximize Pane"), ChordId::zoomPane, context, [] {
        onFront([](RepositoryModel&, SessionStore& store, const QString& worktree) {
            store.toggleZoom(worktree);
        });
    });
    selectSession = menu->addMenu(QStringLiteral("Select Session"));
    // The position in this array is the number handed to selectTabNumber(), so the order matters:
    // 0 to 7 pick the first to eighth tab, and 8, lastTab, picks the last one however many there
    // are.
    const ChordId numbered[] = {ChordId::tab1, ChordId::tab2, ChordId::tab3, ChordId::tab4,   ChordId::tab5,
                                ChordId::tab6, ChordId::tab7, ChordId::tab8, ChordId::lastTab};
    for (int index = 0; index < 9; ++index) {
        // Titles count from one: index 0 gives "Session 1", index 7 gives "Session 8", and index 8
        // gives "Last Session".
        const QString title =
            index < 8 ? QStringLiteral("Session %1").arg(index + 1) : QStringLiteral("Last Session");
        addItem(selectSession, title, numbered[index], context, [index] {
            onFront([index](RepositoryModel&, SessionStore& store, const QString& worktree) {
                store.selectTabNumber(index, worktree);
            });
        });
    }

    connect(&FrontRepository::shared(), &FrontRepository::modelChanged, this, &SessionCommands::follow);
    // Refreshing as a menu opens also catches changes that none of the signals connected in
    // follow() announce.
    connect(file, &QMenu::aboutToShow, this, &SessionCommands::update);
    connect(menu, &QMenu::aboutToShow, this, &SessionCommands::update);
    // Must come last: it runs update(), which dereferences every action and submenu created above.
    // It is needed because modelChanged only reports later changes, not the model that is already
    // in front.
    follow(FrontRepository::shared().model());
}

void SessionCommands::follow(RepositoryModel* front) {
    // Drops the previous model's connections first; otherwise a repository no longer in front
    // would keep triggering updates, and one that returns to the front would be connected twice.
    for (const QMetaObject::Connection& connection : std::as_const(followed))
        disconnect(connection);
    followed.clear();
    // Held as a QPointer, so it turns null if the model is destroyed before the next modelChanged,
    // and update() then disables the items.
    model = front;
    if (front) {
        SessionStore* store = &SessionStore::of(*front);
        followed << connect(front, &RepositoryModel::selectedPathChanged, this, &SessionCommands::update)
                 << connect(store, &SessionStore::sessionsChanged, this, &SessionCommands::update)
                 << connect(store, &SessionStore::tabsChanged, this, &SessionCommands::update)
                 << connect(store, &SessionStore::selectedChanged, this, &SessionCommands::update)
                 << connect(store, &SessionStore::recentlyClosedChanged, this, &SessionCommands::update);
    }
    update();
}

void SessionCommands::update() {
    RepositoryModel* front = model.data();
    SessionStore* store = front ? &SessionStore::of(*front) : nullptr;
    const QString worktree = front ? front->selectedPath() : QString();
    const bool active = store && store->activeSession(worktree);
    // A copy of the tab, empty when there is no front model or no active session in a tab. The
    // pane items and the zoom title all derive from it.
    const std::optional<TerminalTab> tab = store ? store->currentTab(worktree) : std::nullopt;
    // Pane commands need a second pane to go to, tab commands a second tab. With two tabs of one
    // pane each, Next Session is on while Next Pane and Maximize Pane are off.
    const bool panes = tab && tab->tree.ids().size() >= 2;
    const bool tabs = store && store->worktreeTabs(worktree).size() >= 2;

    close->setEnabled(active);
    newSession->setEnabled(front);
    reopen->setEnabled(store && store->canReopenClosed(worktree));
    splitRight->setEnabled(active);
    splitDown->setEnabled(active);
    previousSession->setEnabled(tabs);
    nextSession->setEnabled(tabs);
    previousPane->setEnabled(panes);
    nextPane->setEnabled(panes);
    // A disabled submenu leaves its items' chords on: each item follows too.
    selectPane->setEnabled(panes);
    for (QAction* item : selectPane->actions())
        item->setEnabled(panes);
    zoom->setEnabled(panes);
    // The same action toggles both ways, so its title names what the next use will do.
    zoom->setText(tab && tab->zoomed ? QStringLiteral("Restore Panes") : QStringLiteral("Maximize Pane"));
    selectSession->setEnabled(front);
    for (QAction* item : selectSession->actions())
        item->setEnabled(front);
}

bool SessionCommands::closeSession() {
    RepositoryModel* model = FrontRepository::shared().model();
    if (!model) return false;
    SessionStore& store = SessionStore::of(*model);
    const SessionStore::SessionPointer session = store.activeSession(model->selectedPath());
    if (!session) return false;
    // A session whose process has ended has nothing to stop and closes without a question.
    if (session->runState().isRunning()) {
        const QString informative =
            session->hostsAgent() ? QStringLiteral("The agent stops. You can resume the conversation from "
                                                   "a new session later.")
                                  : QStringLiteral("The shell and anything running in it stop.");
        // Used when there is no application object or it supplies no alerts. Being static, it is
        // made once, the first time this point is reached.
        static MessageBoxAlerts fallback;
        Alerts* alerts = CorvaskApp::instance() && CorvaskApp::instance()->alerts()
                             ? CorvaskApp::instance()->alerts()
                             : &fallback;
        const int choice =
            alerts->ask(QStringLiteral("Close ") + SessionKinds::title(session->kind()) + QLatin1Char('?'),
                        informative, {QStringLiteral("Close"), QStringLiteral("Cancel")});
        // 0 is the position of Close in the button list; any other answer leaves the session open.
        if (choice != 0) return true;
    }
    // The alert ran its own event loop: the session may have been closed meanwhile.
    if (store.session(session->id())) store.close(session);
    return true;
}

} // namespace corvask
