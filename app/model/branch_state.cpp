/*
 * Stores what was read of the branch, upstream, remotes, tags and stash, and signals changes.
 * Setters go through assignChanged, which stores before it emits, so a slot that calls the getter
 * sees the new value. Questions about worktrees go to the borrowed WorktreeState, which has to
 * outlive this object.
 */
#include "app/model/branch_state.h"

#include "app/model/assign_changed.h"
#include "app/model/worktree_state.h"
#include "kit/git/worktree.h"
#include "kit/review/git_request.h"

namespace corvask {

BranchState::BranchState(BranchOperations& operations, const WorktreeState& worktrees, QObject* parent)
    : QObject(parent), m_operations(&operations), m_worktrees(&worktrees) {}

// 3 ahead and 2 behind has diverged; 3 ahead and 0 behind has not.
bool BranchState::hasDiverged() const {
    return m_tracking.upstream && m_tracking.ahead > 0 && m_tracking.behind > 0;
}

QString BranchState::pullFailureRequest(const QString& message) const {
    return GitRequest::pullFailure(m_branch, m_worktrees->selectedPath(), message);
}

std::optional<Worktree> BranchState::worktreeForBranch(const QString& name) const {
    for (const Worktree& worktree : m_worktrees->worktrees())
        if (worktree.branch == name) return worktree;
    return std::nullopt;
}

void BranchState::setBranch(const std::optional<QString>& value) {
    // Set before any signal goes out, so a slot that asks branchRead() already gets true.
    const bool wasRead = std::exchange(m_branchRead, true);
    // A detached HEAD read first equals the initial empty value, so assignChanged stays silent;
    // the signal is then sent here, once, to announce the read.
    if (!assignChanged(this, m_branch, value, &BranchState::branchChanged) && !wasRead)
        Q_EMIT branchChanged();
}

void BranchState::setTracking(const Repository::Tracking& value) {
    const bool wasRead = std::exchange(m_trackingRead, true);
    // Likewise, a first read equal to the default tracking still signals.
    if (!assignChanged(this, m_tracking, value, &BranchState::trackingChanged) && !wasRead)
        Q_EMIT trackingChanged();
}

void BranchState::setBranches(const QStringList& value) {
    assignChanged(this, m_branches, value, &BranchState::branchesChanged);
}

void BranchState::setRemoteNames(const QStringList& value) {
    assignChanged(this, m_remoteNames, value, &BranchState::remoteNamesChanged);
}

void BranchState::setRemoteTags(const std::optional<QSet<QString>>& value) {
    // Unknown and an empty set differ, so learning that origin has no tags signals too.
    assignChanged(this, m_remoteTags, value, &BranchState::remoteTagsChanged);
}

void BranchState::setDefaultBase(const std::optional<QString>& value) {
    assignChanged(this, m_defaultBase, value, &BranchState::defaultBaseChanged);
}

void BranchState::setStashCount(qint64 value) {
    assignChanged(this, m_stashCount, value, &BranchState::stashCountChanged);
}

void BranchState::setUsesLFS(bool value) {
    assignChanged(this, m_usesLFS, value, &BranchState::usesLFSChanged);
}

} // namespace corvask
