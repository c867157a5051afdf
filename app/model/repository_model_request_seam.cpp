#include "app/model/repository_model_state.h"

namespace corvask {

// Sessions come with the session store; until then a request goes nowhere and no session runs.
bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    Q_UNUSED(worktreePath);
    return false;
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    Q_UNUSED(worktreePath);
}

} // namespace corvask
