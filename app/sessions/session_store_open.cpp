/*
 * Creates, splits, closes and reopens sessions, keeping the session list, the tabs and the
 * selection in step. A new session is wired into the store first, then given a pane, started if
 * asked, selected where a worktree is given, and saved. Closing runs the other way: the pane goes
 * and the selection moves on before the session is stopped and dropped. A short record then joins
 * the recently closed list, from which reopenClosed builds a new session.
 */
#include "app/sessions/session_store.h"

#include <algorithm>

namespace corvask {

namespace {
constexpr qsizetype closedLimit = 20;
}

// wire also appends the session to m_sessions, so callers must not add it again. A shared session
// has no worktree and gets the repository root as its directory.
SessionStore::SessionPointer SessionStore::makeSession(SessionKind kind,
                                                       const std::optional<QString>& worktree,
                                                       std::optional<QString> conversation,
                                                       std::optional<QString> name, QUuid id) {
    auto made = std::make_shared<TerminalSession>(id, kind, worktree, worktree.value_or(m_root),
                                                  std::move(conversation), std::move(name));
    wire(made);
    return made;
}

void SessionStore::appendTab(const QUuid& sessionId) {
    m_tabs.push_back(
        TerminalTab{QUuid::createUuid(), PaneTree<QUuid>::pane(sessionId), std::nullopt, std::nullopt});
    Q_EMIT tabsChanged();
}

SessionStore::SessionPointer SessionStore::open(SessionKind kind, const std::optional<QString>& worktree,
                                                bool start) {
    SessionPointer opened = makeSession(kind, worktree);
    appendTab(opened->id());
    if (start) opened->start(false);
    // A shared session belongs to no one worktree, so opening it leaves the selection as it was.
    if (worktree) setSelectedEntry(*worktree, opened->id());
    save();
    return opened;
}

SessionStore::SessionPointer SessionStore::split(PaneAxis axis, const QString& worktree, bool start) {
    const SessionPointer active = activeSession(worktree);
    if (!active) return nullptr;
    const std::optional<int> index = tabIndex(active->id());
    if (!index) return nullptr;
    // The shell takes the active session's worktree, not the argument: splitting a shared session
    // gives another shared one.
    auto shell = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell,
                                                   active->worktree(), active->directory());
    wire(shell);
    TerminalTab& tab = m_tabs[static_cast<size_t>(*index)];
    tab.tree = tab.tree.splitting(active->id(), axis, shell->id());
    // A pane zoomed before the split would otherwise stay maximized over the new shell.
    tab.zoomed.reset();
    Q_EMIT tabsChanged();
    if (start) shell->start(false);
    setSelectedEntry(worktree, shell->id());
    save();
    return shell;
}

void SessionStore::close(const SessionPointer& closing) {
    if (!closing) return;
    const SessionPointer keep = closing; // the caller's reference may be the store's own
    const QUuid id = keep->id();
    if (const std::optional<int> index = tabIndex(id)) {
        // A copy, because the search for a replacement needs the tree with the closed pane still
        // in it.
        const TerminalTab before = m_tabs[static_cast<size_t>(*index)];
        const std::optional<PaneTree<QUuid>> reduced = before.tree.removing(id);
        QHash<QString, QUuid> selection = m_selected;
        if (reduced) {
            // The pane before the closed one takes its place in every selection.
            const std::optional<QUuid> replacement = before.tree.cycled(id, -1);
            for (auto entry = selection.begin(); entry != selection.end(); ++entry)
                if (*entry == id && replacement) *entry = *replacement;
            TerminalTab& tab = m_tabs[static_cast<size_t>(*index)];
            tab.tree = *reduced;
            if (before.zoomed == id) tab.zoomed.reset();
        } else {
            // Each worktree that showed the tab moves to the tab that followed it there, or to its new last.
            const QList<QString> worktrees = selection.keys();
            for (const QString& worktree : worktrees) {
                if (selection.value(worktree) != id) continue;
                std::vector<TerminalTab> shown = worktreeTabs(worktree);
                const auto found = std::find_if(shown.begin(), shown.end(),
                                                [&](const TerminalTab& tab) { return tab.id == before.id; });
                if (found == shown.end()) continue;
                // With tabs A, B, C, closing B leaves A, C and position 1 picks C; closing C gives
                // position 2, capped to 1, which picks B.
                const size_t position = static_cast<size_t>(found - shown.begin());
                shown.erase(found);
                const SessionPointer next =
                    shown.empty() ? nullptr : focusedSession(shown[std::min(position, shown.size() - 1)]);
                if (next)
                    selection.insert(worktree, next->id());
                else
                    selection.remove(worktree);
            }
            // Erased only after the loop, since worktreeTabs must still list the tab for its
            // position to be found.
            m_tabs.erase(m_tabs.begin() + *index);
        }
        Q_EMIT tabsChanged();
        setSelected(selection);
    }

    keep->stop();
    m_sessions.removeIf([&](const SessionPointer& candidate) { return candidate->id() == id; });
    Q_EMIT sessionsChanged();
    // A held request and its notes are not carried into the record.
    m_recentlyClosed.append(
        Saved{id, keep->kind(), keep->worktree(), keep->conversation(), keep->name(), std::nullopt, {}});
    if (m_recentlyClosed.size() > closedLimit) m_recentlyClosed.removeFirst();
    Q_EMIT recentlyClosedChanged();
    save();
}

bool SessionStore::canReopenClosed(const QString& worktree) const {
    return std::any_of(m_recentlyClosed.cbegin(), m_recentlyClosed.cend(),
                       [&](const Saved& record) { return !record.worktree || record.worktree == worktree; });
}

SessionStore::SessionPointer SessionStore::reopenClosed(const QString& worktree, bool start) {
    qsizetype found = -1;
    // Searches from the end, so the session closed last comes back first; shared ones count for
    // every worktree.
    for (qsizetype index = m_recentlyClosed.size() - 1; index >= 0 && found < 0; --index) {
        const Saved& record = m_recentlyClosed[index];
        if (!record.worktree || record.worktree == worktree) found = index;
    }
    if (found < 0) return nullptr;
    const Saved record = m_recentlyClosed.takeAt(found);
    Q_EMIT recentlyClosedChanged();

    // No id is passed, so the reopened session gets a fresh one instead of the recorded id.
    SessionPointer reopened = makeSession(record.kind, record.worktree, record.conversation, record.name);
    appendTab(reopened->id());
    // True goes to start only for a session that is not a shell and has a recorded conversation.
    if (start) reopened->start(record.kind != SessionKind::shell && record.conversation.has_value());
    setSelectedEntry(worktree, reopened->id());
    save();
    return reopened;
}

} // namespace corvask
