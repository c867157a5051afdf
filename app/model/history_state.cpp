/*
 * Stores what a load read, one value per setter. Each setter hands its member, the new value and
 * the matching signal to assignChanged(), so no setter writes or signals on its own. Values that
 * belong together, such as a pending operation and its conflict sides, are therefore announced
 * separately, and an observer of one may still find the other unchanged.
 */
#include "app/model/history_state.h"

#include "app/model/assign_changed.h"

namespace corvask {

void HistoryState::setCommits(const QList<CommitSummary>& commits) {
    assignChanged(this, m_commits, commits, &HistoryState::commitsChanged);
}

void HistoryState::setPendingOperation(const std::optional<PendingOperation>& operation) {
    assignChanged(this, m_pendingOperation, operation, &HistoryState::pendingOperationChanged);
}

void HistoryState::setConflictSides(const ConflictSides& sides) {
    assignChanged(this, m_conflictSides, sides, &HistoryState::conflictSidesChanged);
}

void HistoryState::setConflictTexts(const QMap<QString, ConflictText>& texts) {
    assignChanged(this, m_conflictTexts, texts, &HistoryState::conflictTextsChanged);
}

void HistoryState::setCanUndoLastCommit(bool can) {
    assignChanged(this, m_canUndoLastCommit, can, &HistoryState::canUndoLastCommitChanged);
}

void HistoryState::setBisect(const std::optional<BisectStatus>& status) {
    assignChanged(this, m_bisect, status, &HistoryState::bisectChanged);
}

void HistoryState::setRebaseProgress(const std::optional<RebaseProgress>& progress) {
    assignChanged(this, m_rebaseProgress, progress, &HistoryState::rebaseProgressChanged);
}

} // namespace corvask
