#pragma once

#include "app/model/history_state.h"

namespace corvask {

// Sets what the model would read of the history, for tests of what reads it.
struct HistoryStateWriter {
    static void setCommits(HistoryState& state, const QList<CommitSummary>& commits) {
        state.setCommits(commits);
    }
    static void setPendingOperation(HistoryState& state, const std::optional<PendingOperation>& operation) {
        state.setPendingOperation(operation);
    }
    static void setConflictTexts(HistoryState& state, const QMap<QString, ConflictText>& texts) {
        state.setConflictTexts(texts);
    }
    static void setBisect(HistoryState& state, const std::optional<BisectStatus>& status) {
        state.setBisect(status);
    }
    static void setRebaseProgress(HistoryState& state, const std::optional<RebaseProgress>& progress) {
        state.setRebaseProgress(progress);
    }
};

} // namespace corvask
