/*
 * Holds the repository's worktree values and passes every write to the shared assign helpers. The
 * three setters name the signal that belongs to their member; the quiet variant names none.
 */
#include "app/model/worktree_state.h"

#include "app/model/assign_changed.h"

namespace corvask {

WorktreeState::WorktreeState(const QString& rootPath, WorktreeOperations& operations, QObject* parent)
    : QObject(parent), m_rootPath(rootPath), m_operations(operations) {}

void WorktreeState::setWorktrees(const QList<Worktree>& worktrees) {
    assignChanged(this, m_worktrees, worktrees, &WorktreeState::worktreesChanged);
}

void WorktreeState::setSelectedPath(const QString& path) {
    assignChanged(this, m_selectedPath, path, &WorktreeState::selectedPathChanged);
}

void WorktreeState::setPendingWorktree(const std::optional<QString>& path) {
    assignChanged(this, m_pendingWorktree, path, &WorktreeState::pendingWorktreeChanged);
}

// A caller that gets true has to emit worktreesChanged itself, once its other values are in place.
bool WorktreeState::assignWorktreesQuietly(QList<Worktree> worktrees) {
    return assignQuietly(m_worktrees, std::move(worktrees));
}

} // namespace corvask
