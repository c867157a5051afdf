/*
 * Takes snapshots of running terminal sessions and orders them by how much they need the user.
 * `collect` walks the models and has `make` copy what the switcher shows of each running session;
 * `urgencyOrder` then works on these copies alone, using `needsYou` to split them.
 */
#include "app/switcher/switcher_session.h"

#include "app/model/repository_model.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "kit/git/worktree.h"

#include <QFileInfo>

#include <algorithm>

namespace corvask {

SwitcherSession SwitcherSession::make(const TerminalSession& session, const RepositoryModel& model) {
    // A session without a worktree of its own counts as belonging to the model's root path.
    const QString path = session.worktree().value_or(WorktreeState::of(model).rootPath());
    // The folder name stands in when no listed worktree has this path, or when the matching one
    // has no branch.
    QString branch = QFileInfo(path).fileName();
    for (const Worktree& worktree : WorktreeState::of(model).worktrees()) {
        if (worktree.path != path) continue;
        if (worktree.branch) branch = *worktree.branch;
        break;
    }
    QString symbol = QStringLiteral("terminal");
    if (session.kind() == SessionKind::claude ||
        (session.kind() == SessionKind::shell && session.hostsAgent()))
        symbol = QStringLiteral("sparkle");
    else if (session.kind() == SessionKind::codex)
        symbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    // Named as its tab reads, so twelve shells are "Shell" to "Shell 12" here too.
    const QString name = SessionStore::of(model).numberedLabel(session, path);
    // The values follow the order of the struct's fields. Several neighbours are strings, so
    // swapping two of those fields would still compile and show the wrong text.
    return {session.id(), model.root(),         branch,          name,
            symbol,       session.hostsAgent(), session.state(), session.stateSince()};
}

QList<SwitcherSession> SwitcherSession::collect(const QList<RepositoryModel*>& models) {
    QList<SwitcherSession> snapshots;
    for (const RepositoryModel* model : models)
        for (const auto& session : SessionStore::of(*model).sessions())
            if (session->runState().isRunning()) snapshots.append(make(*session, *model));
    return snapshots;
}

// A busy or unknown agent does not count, nor does a session without an agent, whatever its state.
bool SwitcherSession::needsYou() const {
    return hostsAgent && (state == AgentState::idle || state == AgentState::waiting);
}

QList<SwitcherSession> SwitcherSession::urgencyOrder(QList<SwitcherSession> sessions) {
    // Partition first, then sort only the waiting ones: one comparator that also had to keep the
    // others in place would be no strict weak order.
    const auto split = std::stable_partition(sessions.begin(), sessions.end(),
                                             [](const SwitcherSession& s) { return s.needsYou(); });
    // Permission requests come before idle agents, even older ones: waiting since 10:05, idle
    // since 9:00 and waiting since 10:00 become 10:00, 10:05, then 9:00.
    std::stable_sort(sessions.begin(), split, [](const SwitcherSession& a, const SwitcherSession& b) {
        const bool aWaits = a.state == AgentState::waiting, bWaits = b.state == AgentState::waiting;
        if (aWaits != bWaits) return aWaits;
        return a.since < b.since;
    });
    return sessions;
}

} // namespace corvask
