#pragma once

#include "app/model/worktree_state.h"

namespace corvask {

// Sets what a load would read of the worktrees, for tests of what reads it.
struct WorktreeStateWriter {
    static void setWorktrees(WorktreeState& state, const QList<Worktree>& worktrees) {
        state.setWorktrees(worktrees);
    }
    static void setSelectedPath(WorktreeState& state, const QString& path) { state.setSelectedPath(path); }
    static void setChanges(WorktreeState& state, const QList<FileChanges>& changes) {
        state.setChanges(changes);
    }
    static void setGeneratedFiles(WorktreeState& state, const QSet<QString>& paths) {
        state.setGeneratedFiles(paths);
    }
    static void setChangesAreCurrent(WorktreeState& state, bool current) {
        state.setChangesAreCurrent(current);
    }
    static void setIsLoading(WorktreeState& state, bool loading) { state.setIsLoading(loading); }
};

} // namespace corvask
