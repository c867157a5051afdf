#include "app/model/repository_model_state.h"

#include "app/model/review_state.h"
#include "kit/review/agent_request.h"

namespace corvask {

bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    if (!d->sessions) return false;
    const QList<SessionAccess::Session*> sessions = d->sessions->sessions();
    return std::any_of(sessions.cbegin(), sessions.cend(), [&](const SessionAccess::Session* session) {
        return session->worktree() == worktreePath && session->isRunning();
    });
}

void RepositoryModel::startAgent(SessionKind kind, const QString& task) {
    d->reviewState->setIsReviewing(false);
    if (!d->sessions) return;
    SessionAccess::Session* session = d->sessions->open(kind, d->worktreeState->selectedPath(), true);
    const QString trimmed = task.trimmed();
    if (session && !trimmed.isEmpty()) session->send(AgentRequest::sanitized(trimmed), false);
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    if (d->sessions) d->sessions->dropWorktree(worktreePath);
}

} // namespace corvask
