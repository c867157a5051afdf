#include "app/model/repository_model_state.h"

namespace corvask {

// Sessions come with the session store; until then a request goes nowhere and no session runs.
void RepositoryModel::sendRequest(const QString& text, TerminalSession* source, TerminalSession* target) {
    Q_UNUSED(text);
    Q_UNUSED(source);
    Q_UNUSED(target);
}

bool RepositoryModel::runsSessionIn(const QString& worktreePath) const {
    Q_UNUSED(worktreePath);
    return false;
}

void RepositoryModel::dropWorktreeSessions(const QString& worktreePath) {
    Q_UNUSED(worktreePath);
}

} // namespace corvask
