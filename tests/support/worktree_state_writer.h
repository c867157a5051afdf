#pragma once

#include "app/model/worktree_state.h"

namespace corvask {

// Sets what a load would read of the worktrees, for tests of what reads it.
struct WorktreeStateWriter {
    static void setWorktrees(WorktreeState& state, const QList<Worktree>& worktrees) {
        state.setWorktrees(worktrees);
    }
    static void setSelectedPath(WorktreeState& state, const QString& path) { state.setSelectedPath(path); }
};

} // namespace corvask
