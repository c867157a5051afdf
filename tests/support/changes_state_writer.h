#pragma once

#include "app/model/changes_state.h"

namespace corvask {

// Sets what a load would read of the shown worktree's changes, for tests of what reads them.
struct ChangesStateWriter {
    static void setChanges(ChangesState& state, const QList<FileChanges>& changes) {
        state.setChanges(changes);
    }
    static void setGeneratedFiles(ChangesState& state, const QSet<QString>& paths) {
        state.setGeneratedFiles(paths);
    }
    static void setChangesAreCurrent(ChangesState& state, bool current) {
        state.setChangesAreCurrent(current);
    }
    static void setIsLoading(ChangesState& state, bool loading) { state.setIsLoading(loading); }
};

} // namespace corvask
