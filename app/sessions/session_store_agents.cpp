/*
 * Picks the session that takes a worktree's requests, sums up what its agents are doing, and
 * removes what belongs to it. The choice goes from the most to the least visible: the active
 * session, the current tab's panes, then all sessions shown in the worktree. Questions about the
 * shown sessions include shared ones, while worktreeAgentState and dropWorktree match the
 * session's own worktree and so pass shared ones over.
 */
#include "app/sessions/session_store.h"

#include <algorithm>

namespace corvask {

SessionStore::SessionPointer SessionStore::agentSession(const QString& worktree,
                                                        const TerminalSession* leaveOut) const {
    auto candidate = [&](const SessionPointer& session) {
        return session && session->hostsAgent() && !(leaveOut && session->id() == leaveOut->id());
    };
    auto running = [](const SessionPointer& session) { return session->runState().isRunning(); };

    if (const SessionPointer active = activeSession(worktree); candidate(active)) return active;

    // An agent pane of the current tab wins even when stopped, ahead of a running agent in another
    // tab; among the panes, the first running one is preferred to the first.
    if (const std::optional<TerminalTab> tab = currentTab(worktree)) {
        QList<SessionPointer> panes;
        for (const QUuid& id : tab->tree.ids())
            if (const SessionPointer pane = session(id); candidate(pane)) panes.append(pane);
        if (!panes.isEmpty()) {
            const auto first = std::find_if(panes.cbegin(), panes.cend(), running);
            return first != panes.cend() ? *first : panes.first();
        }
    }

    QList<SessionPointer> shown = worktreeSessions(worktree);
    shown.removeIf([&](const SessionPointer& session) { return !candidate(session); });
    if (shown.isEmpty()) return nullptr;
    const auto own = std::find_if(shown.cbegin(), shown.cend(), [&](const SessionPointer& session) {
        return session->worktree() == worktree && running(session);
    });
    if (own != shown.cend()) return *own;
    const auto anyRunning = std::find_if(shown.cbegin(), shown.cend(), running);
    return anyRunning != shown.cend() ? *anyRunning : shown.first();
}

bool SessionStore::isAgentWorking(const QString& worktree) const {
    const QList<SessionPointer> shown = worktreeSessions(worktree);
    return std::any_of(shown.cbegin(), shown.cend(),
                       [](const SessionPointer& session) { return session->state() == AgentState::busy; });
}

std::optional<AgentState> SessionStore::worktreeAgentState(const QString& worktree) const {
    bool busy = false;
    for (const SessionPointer& session : m_sessions) {
        if (session->worktree() != worktree || !session->hostsAgent()) continue;
        const AgentState state = session->state();
        // Waiting outranks busy, so it ends the loop at once; busy is only remembered, as a later
        // session may still be waiting.
        if (state == AgentState::waiting) return AgentState::waiting;
        busy = busy || state == AgentState::busy;
    }
    return busy ? std::optional(AgentState::busy) : std::nullopt;
}

void SessionStore::dropWorktree(const QString& worktree) {
    // The copied pointers keep these sessions alive through the loop and the signals, after
    // m_sessions has let go of them.
    const QList<SessionPointer> dropped = [&] {
        QList<SessionPointer> own;
        for (const SessionPointer& session : m_sessions)
            if (session->worktree() == worktree) own.append(session);
        return own;
    }();
    for (const SessionPointer& session : dropped) {
        session->stop();
        for (auto tab = m_tabs.begin(); tab != m_tabs.end();) {
            // No reduced tree can mean two things, and contains tells them apart: a tab whose only
            // pane was this session is erased, one that does not hold it is kept.
            const std::optional<PaneTree<QUuid>> reduced = tab->tree.removing(session->id());
            if (reduced) {
                tab->tree = *reduced;
                ++tab;
            } else if (tab->tree.contains(session->id())) {
                tab = m_tabs.erase(tab);
            } else {
                ++tab;
            }
        }
    }
    Q_EMIT tabsChanged();
    m_sessions.removeIf([&](const SessionPointer& session) { return session->worktree() == worktree; });
    Q_EMIT sessionsChanged();
    removeSelectedEntry(worktree);
    save();
}

} // namespace corvask
