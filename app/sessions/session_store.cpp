/*
 * Works out which session, tab and pane is active in a worktree, and moves that choice as tabs are
 * switched, panes cycled or a pane zoomed. Sessions sit in one flat list, tabs hold trees of
 * session ids, and a map keeps one selected id per worktree; the current tab is derived from that
 * id. activeSession() is the base that the other lookups and the navigation build on. Tab lookups
 * return copies, so a lasting change to a tab has to go through its index in m_tabs and be
 * followed by tabsChanged.
 */
#include "app/sessions/session_store.h"

#include "app/model/repository_state.h"
#include "app/model/review_operations.h"
#include "app/sessions/store_session_access.h"

#include <algorithm>

namespace corvask {

SessionStore& SessionStore::of(const RepositoryState& model) {
    // The cast gives null both for a missing access object and for one of another type. qFatal()
    // ends the program, so callers always get a usable reference.
    auto* access = dynamic_cast<StoreSessionAccess*>(model.sessions());
    if (!access) qFatal("the repository model has no session store");
    return access->store();
}

SessionStore::SessionStore(QString root, QObject* parent) : QObject(parent), m_root(std::move(root)) {
    restore();
}

SessionStore::~SessionStore() = default;

void SessionStore::setSelected(const QHash<QString, QUuid>& selected) {
    // An unchanged map emits nothing, so selecting the active session again causes no refresh.
    if (selected == m_selected) return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void SessionStore::setSelectedEntry(const QString& worktree, const QUuid& id) {
    // Changes a copy, because setSelected() compares old and new; editing m_selected in place
    // would make them equal and lose the signal.
    QHash<QString, QUuid> next = m_selected;
    next.insert(worktree, id);
    setSelected(next);
}

void SessionStore::removeSelectedEntry(const QString& worktree) {
    QHash<QString, QUuid> next = m_selected;
    next.remove(worktree);
    setSelected(next);
}

// --- lookups ---

SessionStore::SessionPointer SessionStore::session(const QUuid& id) const {
    for (const SessionPointer& candidate : m_sessions)
        if (candidate->id() == id) return candidate;
    return nullptr;
}

void SessionStore::wire(const SessionPointer& added) {
    // The callbacks hold the store and session weakly. A running session is also kept by the
    // registry and can outlive the store, and a shared pointer to the session inside its own
    // callback would keep it alive forever.
    QPointer<SessionStore> store = this;
    std::weak_ptr<TerminalSession> weak = added;
    added->onFinished = [store, weak] {
        if (!store || !store->onAgentFinished) return;
        const SessionPointer session = weak.lock();
        store->onAgentFinished(session ? session->worktree() : std::nullopt);
    };
    added->onConversationChanged = [store] {
        if (store) store->save();
    };
    added->onPendingDropped = [store](const QList<QUuid>& notes) {
        if (store && store->onRequestDropped) store->onRequestDropped(notes);
    };
    // A held request is kept with its session, for the next launch too.
    connect(added.get(), &TerminalSession::pendingChanged, this, [store] {
        if (store) store->save();
    });
    added->onFocused = [store, weak] {
        const SessionPointer session = weak.lock();
        if (store && session) store->focus(*session);
    };
    // Views of the worktrees' agents (the permission bar, the toolbar's rows) follow each state.
    for (auto changed : {&TerminalSession::runStateChanged, &TerminalSession::hookStateChanged,
                         &TerminalSession::hostsClaudeChanged, &TerminalSession::quietStateChanged})
        connect(added.get(), changed, this, &SessionStore::agentStatesChanged);
    // Added only once fully wired, and before the signal, so listeners to sessionsChanged already
    // find it.
    m_sessions.append(added);
    Q_EMIT sessionsChanged();
}

SessionStore::SessionPointer SessionStore::focusedSession(const TerminalTab& tab) const {
    // The zoomed pane wins, then the last focused one if it is still in the tree, then the first.
    // With panes 1, 2, 3 and lastFocused 2 the result is 2; once 2 has left the tree it is 1.
    std::optional<QUuid> chosen = tab.zoomed;
    const QList<QUuid> ids = tab.tree.ids();
    if (!chosen && tab.lastFocused && ids.contains(*tab.lastFocused)) chosen = tab.lastFocused;
    if (!chosen && !ids.isEmpty()) chosen = ids.first();
    return chosen ? session(*chosen) : nullptr;
}

std::optional<int> SessionStore::tabIndex(const QUuid& sessionId) const {
    for (size_t index = 0; index < m_tabs.size(); ++index)
        if (m_tabs[index].tree.contains(sessionId)) return static_cast<int>(index);
    return std::nullopt;
}

namespace {

// A session without a worktree compares unequal to any path, so it belongs to none; shownIn() lets
// it appear in all of them.
bool belongsTo(const TerminalSession& session, const QString& worktree) {
    return session.worktree() == worktree;
}

bool shownIn(const TerminalSession& session, const QString& worktree) {
    return !session.worktree() || belongsTo(session, worktree);
}

} // namespace

QList<SessionStore::SessionPointer> SessionStore::worktreeSessions(const QString& worktree) const {
    QList<SessionPointer> shown;
    for (const SessionPointer& candidate : m_sessions)
        if (shownIn(*candidate, worktree)) shown.append(candidate);
    return shown;
}

std::vector<TerminalTab> SessionStore::worktreeTabs(const QString& worktree) const {
    std::vector<TerminalTab> shown;
    for (const TerminalTab& tab : m_tabs) {
        const QList<QUuid> ids = tab.tree.ids();
        // Callers rely on this: activeSession() takes the first id of each returned tab without
        // checking.
        if (ids.isEmpty()) continue;
        // The first pane decides for the whole tab; the other panes' worktrees are not looked at.
        const SessionPointer first = session(ids.first());
        if (first && shownIn(*first, worktree)) shown.push_back(tab);
    }
    return shown;
}

SessionStore::SessionPointer SessionStore::activeSession(const QString& worktree) const {
    const QList<SessionPointer> shown = worktreeSessions(worktree);
    // The remembered id counts only while its session is still shown here. A stale entry is left
    // in the map and passed over in favour of the tabs below.
    if (const auto entry = m_selected.constFind(worktree); entry != m_selected.constEnd())
        for (const SessionPointer& candidate : shown)
            if (candidate->id() == *entry) return candidate;

    const std::vector<TerminalTab> tabs = worktreeTabs(worktree);
    if (tabs.empty()) return nullptr;
    // The worktree's own tabs come before shared ones, wherever those stand.
    const auto own = std::find_if(tabs.begin(), tabs.end(), [&](const TerminalTab& tab) {
        const SessionPointer first = session(tab.tree.ids().first());
        return first && belongsTo(*first, worktree);
    });
    return focusedSession(own != tabs.end() ? *own : tabs.front());
}

std::optional<TerminalTab> SessionStore::currentTab(const QString& worktree) const {
    const SessionPointer active = activeSession(worktree);
    if (!active) return std::nullopt;
    const std::optional<int> index = tabIndex(active->id());
    if (!index) return std::nullopt;
    return m_tabs[static_cast<size_t>(*index)];
}

// --- selection ---

void SessionStore::selectTab(const TerminalTab& tab, const QString& worktree) {
    // The tab as it was handed in: noting the focus below may change the stored copy of it.
    const SessionPointer focused = focusedSession(tab);
    // Notes the active pane in the tab being left, so coming back lands on it: leave a tab from
    // its second pane, and focusedSession() picks that pane when the tab is next selected.
    if (const SessionPointer active = activeSession(worktree)) {
        if (const std::optional<int> index = tabIndex(active->id())) {
            m_tabs[static_cast<size_t>(*index)].lastFocused = active->id();
            Q_EMIT tabsChanged();
        }
    }
    if (focused) setSelectedEntry(worktree, focused->id());
}

void SessionStore::selectTabNumber(int index, const QString& worktree) {
    const std::vector<TerminalTab> tabs = worktreeTabs(worktree);
    if (tabs.empty()) return;
    const int count = static_cast<int>(tabs.size());
    // Index 8 and up mean the last tab: with three tabs, 8 gives 2. Index 5 with three tabs has no
    // target and is ignored.
    const int target = index < 8 ? index : count - 1;
    if (target < 0 || target >= count) return;
    selectTab(tabs[static_cast<size_t>(target)], worktree);
}

void SessionStore::cycleTab(int offset, const QString& worktree) {
    const std::vector<TerminalTab> tabs = worktreeTabs(worktree);
    const std::optional<TerminalTab> current = currentTab(worktree);
    if (!current || tabs.empty()) return;
    // Matched by tab id, because currentTab() and worktreeTabs() each return their own copies.
    const auto found =
        std::find_if(tabs.begin(), tabs.end(), [&](const TerminalTab& tab) { return tab.id == current->id; });
    if (found == tabs.end()) return;
    const int count = static_cast<int>(tabs.size());
    const int position = static_cast<int>(found - tabs.begin());
    // The remainder of a negative number is negative in C++, hence the added count. From the first
    // of three tabs, offset -1 gives -1 % 3 = -1, then 2, the last tab.
    const int target = ((position + offset) % count + count) % count;
    selectTab(tabs[static_cast<size_t>(target)], worktree);
}

void SessionStore::moveWithinTab(
    const QString& worktree,
    const std::function<std::optional<QUuid>(const PaneTree<QUuid>&, const QUuid&)>& target) {
    const SessionPointer active = activeSession(worktree);
    const std::optional<TerminalTab> tab = currentTab(worktree);
    // While a pane is zoomed the selection stays on it, so moving between panes does nothing until
    // the zoom is lifted.
    if (!active || !tab || tab->zoomed) return;
    // An empty target leaves the selection as it is.
    if (const std::optional<QUuid> next = target(tab->tree, active->id())) setSelectedEntry(worktree, *next);
}

void SessionStore::cyclePane(int offset, const QString& worktree) {
    moveWithinTab(worktree, [offset](const PaneTree<QUuid>& tree, const QUuid& from) {
        return tree.cycled(from, offset);
    });
}

void SessionStore::focusPane(PaneDirection direction, const QString& worktree) {
    moveWithinTab(worktree, [direction](const PaneTree<QUuid>& tree, const QUuid& from) {
        return tree.neighbor(from, direction);
    });
}

void SessionStore::toggleZoom(const QString& worktree) {
    const SessionPointer active = activeSession(worktree);
    if (!active) return;
    const std::optional<int> index = tabIndex(active->id());
    if (!index) return;
    // A reference into m_tabs, as the copy from currentTab() would lose the change.
    TerminalTab& tab = m_tabs[static_cast<size_t>(*index)];
    if (tab.tree.ids().size() < 2) return;
    // A second call clears the zoom whichever pane is active.
    tab.zoomed = tab.zoomed ? std::nullopt : std::optional<QUuid>(active->id());
    Q_EMIT tabsChanged();
}

} // namespace corvask
