#include "app/model/repository_model_state.h"

#include "app/sessions/terminal_session.h"

namespace corvask {

bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    for (const auto& session : d->sessionStore->sessions())
        if (session->worktree() == worktreePath && session->runState().isRunning()) return true;
    return false;
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    d->sessionStore->dropWorktree(worktreePath);
}

} // namespace corvask
