/*
 * Connects the model to its sessions, which may be absent: then no session counts as running, and
 * starting an agent merely leaves reviewing.
 */
#include "app/model/repository_model.h"

#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/review/agent_request.h"

namespace corvask {

bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    if (!m_sessions) return false;
    const QList<SessionAccess::Session*> sessions = m_sessions->sessions();
    return std::any_of(sessions.cbegin(), sessions.cend(), [&](const SessionAccess::Session* session) {
        return session->worktree() == worktreePath && session->isRunning();
    });
}

void RepositoryModel::startAgent(SessionKind kind, const QString& task) {
    m_reviewState->setIsReviewing(false);
    if (!m_sessions) return;
    SessionAccess::Session* session = m_sessions->open(kind, m_worktreeState->selectedPath(), true);
    const QString trimmed = task.trimmed();
    // The task is trimmed before it is sanitized and sent: "  fix it " goes on as "fix it". Blank
    // text opens the session but sends nothing, and so does a null session.
    if (session && !trimmed.isEmpty()) session->send(AgentRequest::sanitized(trimmed), false);
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    if (m_sessions) m_sessions->dropWorktree(worktreePath);
}

} // namespace corvask
