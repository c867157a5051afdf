#include "app/model/repository_model_state.h"

#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "kit/review/agent_request.h"

namespace corvask {

bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    for (const auto& session : d->sessionStore->sessions())
        if (session->worktree() == worktreePath && session->runState().isRunning()) return true;
    return false;
}

void RepositoryModel::startAgent(SessionKind kind, const QString& task) {
    setIsReviewing(false);
    const std::shared_ptr<TerminalSession> session = d->sessionStore->open(kind, d->selectedPath, true);
    const QString trimmed = task.trimmed();
    if (session && !trimmed.isEmpty()) session->send(AgentRequest::sanitized(trimmed), false);
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    d->sessionStore->dropWorktree(worktreePath);
}

} // namespace corvask
