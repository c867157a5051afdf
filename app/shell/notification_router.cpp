/*
 * Turns an agent's report into one desktop notification per session, and a click on it back into
 * that session on screen. install() connects the session registry to post(), which keeps the
 * newest content in the session's Posted entry; send() hands it to the server, whose id arrives
 * later and is stored both in the entry and in m_sessionOfId. clicked() finds the session by that
 * id, and reveal() starts a coroutine that selects it through showSession() and then raises or
 * opens a window. Beside this runs the launcher's urgent mark, set by a waiting agent and cleared
 * when the application becomes active.
 */
#include "app/shell/notification_router.h"

#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/platform/desktop_notifications.h"
#include "app/platform/launcher_entry.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace corvask {

namespace {

// The action key sent with a notification and compared in clicked(); by the desktop notification
// specification, "default" is what a click on the notification itself invokes.
const QString defaultAction = QStringLiteral("default");

// Ends silently when no model holds the session. The window is looked up only after showSession()
// is done, because selecting a worktree can suspend. With no window, or a hidden one, the opener
// gets the model's root path instead.
QCoro::Task<> revealing(QUuid id) {
    QCoro::Task<RepositoryModel*> showing = NotificationRouter::showSession(id);
    RepositoryModel* model = co_await std::move(showing);
    if (!model) co_return;
    QWidget* window = WindowPresentation::of(*model)->window();
    if (window && window->isVisible()) {
        // Clears the minimised bit alone, so a maximised window comes back maximised.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        co_return;
    }
    WindowOpener::shared().openRepositoryWindow(WorktreeState::of(*model).rootPath());
}

// The last component of the folder, as the user knows it.
QString folderName(const QString& directory) {
    // A trailing slash would make fileName() empty, so the path is cleaned first: "/src/app/"
    // gives "app". "/" has no last component and is returned whole.
    const QString clean = QDir::cleanPath(directory);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

} // namespace

NotificationRouter& NotificationRouter::shared() {
    // Held by a plain pointer, so the router is not destroyed with the other statics at exit.
    static NotificationRouter* router = new NotificationRouter;
    return *router;
}

NotificationRouter::NotificationRouter() {
    applicationIsActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

void NotificationRouter::install() {
    // A second round of connections would post each report twice.
    if (m_installed) return;
    m_installed = true;
    connect(&SessionRegistry::shared(), &SessionRegistry::agentNotified, this,
            [this](bool waiting, TerminalSession* session) { post(waiting, *session); });
    // Called for its side effect: the click signal is connected before the first notification goes
    // out.
    server();
    // The launcher stops calling for attention once the user is back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !m_urgent) return;
        m_urgent = false;
        LauncherEntry::update(QDBusConnection::sessionBus(), {{QStringLiteral("urgent"), false}});
    });
}

DesktopNotifications& NotificationRouter::server() {
    if (!m_server) {
        m_server = new DesktopNotifications(QDBusConnection::sessionBus(), this);
        connect(m_server, &DesktopNotifications::actionInvoked, this, &NotificationRouter::clicked);
    }
    return *m_server;
}

NotificationRouter::Content NotificationRouter::content(bool waiting, const TerminalSession& session) {
    const QString kind = SessionKinds::title(session.kind());
    // The body is read as markup, so an ampersand or angle bracket in a folder's name has to be
    // escaped.
    const QString folder = folderName(session.directory()).toHtmlEscaped();
    if (waiting)
        return {kind + QStringLiteral(" needs permission"),
                QStringLiteral("It is waiting for you in ") + folder + QLatin1Char('.'),
                {{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}}};
    return {kind + QStringLiteral(" finished"),
            QStringLiteral("Its work in ") + folder + QStringLiteral(" is ready to review."),
            {{QStringLiteral("suppress-sound"), true}}};
}

void NotificationRouter::post(bool waiting, const TerminalSession& session) {
    if (!Preferences::shared().notifyAgents()) return;
    // An empty function counts as "not active", and the notification goes out.
    if (applicationIsActive && applicationIsActive()) return;
    if (waiting) requestAttention(session);
    // The first report of a session creates its entry. A newer report overwrites one that has not
    // gone out yet: if "needs permission" and then "finished" arrive during a call, only
    // "finished" follows it.
    Posted& entry = m_posted[session.id()];
    entry.next = content(waiting, session);
    if (!entry.sending) send(session.id());
}

void NotificationRouter::requestAttention(const TerminalSession& session) {
    if (RepositoryModel* model = RepositoryRegistry::shared().modelForSession(session.id()))
        if (QWidget* window = WindowPresentation::of(*model)->window()) QApplication::alert(window);
    // Remembered so that the next activation knows there is a mark to take back; it is set even
    // when the session has no window to alert.
    m_urgent = true;
    LauncherEntry::update(QDBusConnection::sessionBus(), {{QStringLiteral("urgent"), true}});
}

// One call per session at a time: the next waits for the server's id of this one, so that it
// replaces it rather than showing beside it.
void NotificationRouter::send(const QUuid& session) {
    Posted& entry = m_posted[session];
    if (!entry.next) return;
    DesktopNotifications::Notification notification;
    // 0 asks the server for a new notification, an earlier id asks it to replace that one.
    notification.replacesId = entry.id.value_or(0);
    notification.summary = entry.next->title;
    notification.body = entry.next->body;
    notification.actions = {defaultAction, entry.next->title};
    notification.hints = entry.next->hints;
    // Emptied before the call, so that whatever the callback finds in next was reported in the
    // meantime.
    entry.next.reset();
    entry.sending = true;
    QPointer<NotificationRouter> alive(this);
    server().notify(notification, [alive, session](std::optional<quint32> id) {
        if (!alive) return;
        // Looked up again by its key: a QHash can move its entries when it grows, so the reference
        // taken before the call must not be used here.
        Posted& done = alive->m_posted[session];
        done.sending = false;
        if (id) {
            // The old id has to go before the new one is inserted. A server that replaces
            // notification 7 can answer with 7 again, and the reverse order would delete the
            // mapping just made. When no id comes back, the previous one stays clickable.
            if (done.id) alive->m_sessionOfId.remove(*done.id);
            done.id = id;
            alive->m_sessionOfId.insert(*id, session);
        }
        if (done.next) alive->send(session);
    });
}

void NotificationRouter::clicked(quint32 id, const QString& action) {
    if (action != defaultAction) return;
    const auto found = m_sessionOfId.constFind(id);
    if (found == m_sessionOfId.constEnd()) return; // not one of ours
    reveal(*found);
}

void NotificationRouter::reveal(QUuid id) {
    // A QCoro task starts running at the call and carries on after its Task object is dropped.
    revealing(id);
}

QCoro::Task<RepositoryModel*> NotificationRouter::showSession(QUuid id) {
    RepositoryModel* found = RepositoryRegistry::shared().modelForSession(id);
    if (!found) co_return nullptr;
    const SessionStore::SessionPointer session = SessionStore::of(*found).session(id);
    if (!session) co_return nullptr;
    // The model can be deleted while selectWorktree() is suspended; the QPointer is null then.
    QPointer<RepositoryModel> model(found);
    WindowPresentation::of(*found)->setHidesTerminal(false);
    if (session->worktree() && *session->worktree() != WorktreeState::of(*found).selectedPath()) {
        QCoro::Task<> selecting = found->selectWorktree(*session->worktree());
        co_await std::move(selecting);
        if (!model) co_return nullptr;
    }
    SessionStore& store = SessionStore::of(*model);
    // Read after the switch, so that the tabs searched are those of the worktree now selected. If
    // none holds the session, the model is still returned.
    const QString worktree = WorktreeState::of(*model).selectedPath();
    for (const TerminalTab& tab : store.worktreeTabs(worktree)) {
        if (!tab.tree.ids().contains(id)) continue;
        store.selectTab(tab, worktree);
        // The session itself, not only its tab's focused pane.
        QHash<QString, QUuid> selected = store.selected();
        selected.insert(worktree, id);
        store.setSelected(selected);
        break;
    }
    co_return model.data();
}

} // namespace corvask
