#include "app/model/repository_model_state.h"

#include "app/model/history_model.h"
#include "app/model/review_state.h"

namespace corvask {

const QList<Worktree>& RepositoryState::worktrees() const {
    return d->worktrees;
}

void RepositoryState::setWorktrees(const QList<Worktree>& value) {
    assignChanged(this, d->worktrees, value, &RepositoryState::worktreesChanged);
}

const QString& RepositoryState::selectedPath() const {
    return d->selectedPath;
}

void RepositoryState::setSelectedPath(const QString& value) {
    assignChanged(this, d->selectedPath, value, &RepositoryState::selectedPathChanged);
}

const QList<FileChanges>& RepositoryState::changes() const {
    return d->changes;
}

void RepositoryState::setChanges(const QList<FileChanges>& value) {
    assignChanged(this, d->changes, value, &RepositoryState::changesChanged);
}

const QSet<QString>& RepositoryState::generatedFiles() const {
    return d->generatedFiles;
}

void RepositoryState::setGeneratedFiles(const QSet<QString>& value) {
    assignChanged(this, d->generatedFiles, value, &RepositoryState::generatedFilesChanged);
}

const QList<CommitSummary>& RepositoryState::commits() const {
    return d->commits;
}

void RepositoryState::setCommits(const QList<CommitSummary>& value) {
    assignChanged(this, d->commits, value, &RepositoryState::commitsChanged);
}

qint64 RepositoryState::stashCount() const {
    return d->stashCount;
}

void RepositoryState::setStashCount(qint64 value) {
    assignChanged(this, d->stashCount, value, &RepositoryState::stashCountChanged);
}

const std::optional<PendingOperation>& RepositoryState::pendingOperation() const {
    return d->pendingOperation;
}

void RepositoryState::setPendingOperation(const std::optional<PendingOperation>& value) {
    assignChanged(this, d->pendingOperation, value, &RepositoryState::pendingOperationChanged);
}

const ConflictSides& RepositoryState::conflictSides() const {
    return d->conflictSides;
}

void RepositoryState::setConflictSides(const ConflictSides& value) {
    assignChanged(this, d->conflictSides, value, &RepositoryState::conflictSidesChanged);
}

const QMap<QString, ConflictText>& RepositoryState::conflictTexts() const {
    return d->conflictTexts;
}

void RepositoryState::setConflictTexts(const QMap<QString, ConflictText>& value) {
    assignChanged(this, d->conflictTexts, value, &RepositoryState::conflictTextsChanged);
}

bool RepositoryState::canUndoLastCommit() const {
    return d->canUndoLastCommit;
}

void RepositoryState::setCanUndoLastCommit(bool value) {
    assignChanged(this, d->canUndoLastCommit, value, &RepositoryState::canUndoLastCommitChanged);
}

const std::optional<QString>& RepositoryState::branch() const {
    return d->branch;
}

void RepositoryState::setBranch(const std::optional<QString>& value) {
    assignChanged(this, d->branch, value, &RepositoryState::branchChanged);
}

const Repository::Tracking& RepositoryState::tracking() const {
    return d->tracking;
}

void RepositoryState::setTracking(const Repository::Tracking& value) {
    assignChanged(this, d->tracking, value, &RepositoryState::trackingChanged);
}

const QStringList& RepositoryState::branches() const {
    return d->branches;
}

void RepositoryState::setBranches(const QStringList& value) {
    assignChanged(this, d->branches, value, &RepositoryState::branchesChanged);
}

const QStringList& RepositoryState::remoteNames() const {
    return d->remoteNames;
}

void RepositoryState::setRemoteNames(const QStringList& value) {
    assignChanged(this, d->remoteNames, value, &RepositoryState::remoteNamesChanged);
}

const std::optional<BisectStatus>& RepositoryState::bisect() const {
    return d->bisect;
}

void RepositoryState::setBisect(const std::optional<BisectStatus>& value) {
    assignChanged(this, d->bisect, value, &RepositoryState::bisectChanged);
}

bool RepositoryState::usesLFS() const {
    return d->usesLFS;
}

void RepositoryState::setUsesLFS(bool value) {
    assignChanged(this, d->usesLFS, value, &RepositoryState::usesLFSChanged);
}

const std::optional<QString>& RepositoryState::defaultBase() const {
    return d->defaultBase;
}

void RepositoryState::setDefaultBase(const std::optional<QString>& value) {
    assignChanged(this, d->defaultBase, value, &RepositoryState::defaultBaseChanged);
}

bool RepositoryState::isLoading() const {
    return d->isLoading;
}

void RepositoryState::setIsLoading(bool value) {
    assignChanged(this, d->isLoading, value, &RepositoryState::isLoadingChanged);
}

void RepositoryModel::assignRoundView(const RoundView& value) {
    // The changes on show were read for the last view until a load reads them again.
    if (d->reviewState->setRoundView(value)) setChangesAreCurrent(false);
}

bool RepositoryState::hasLoaded() const {
    return d->hasLoaded;
}

void RepositoryState::setHasLoaded(bool value) {
    assignChanged(this, d->hasLoaded, value, &RepositoryState::hasLoadedChanged);
}

const std::optional<QString>& RepositoryState::pendingWorktree() const {
    return d->pendingWorktree;
}

void RepositoryState::setPendingWorktree(const std::optional<QString>& value) {
    assignChanged(this, d->pendingWorktree, value, &RepositoryState::pendingWorktreeChanged);
}

bool RepositoryState::changesAreCurrent() const {
    return d->changesAreCurrent;
}

void RepositoryState::setChangesAreCurrent(bool value) {
    assignChanged(this, d->changesAreCurrent, value, &RepositoryState::changesAreCurrentChanged);
}

bool RepositoryState::refreshRequested() const {
    return d->refreshRequested;
}

void RepositoryState::setRefreshRequested(bool value) {
    assignChanged(this, d->refreshRequested, value, &RepositoryState::refreshRequestedChanged);
}

const std::optional<QSet<QString>>& RepositoryState::remoteTags() const {
    return d->remoteTags;
}

void RepositoryState::setRemoteTags(const std::optional<QSet<QString>>& value) {
    assignChanged(this, d->remoteTags, value, &RepositoryState::remoteTagsChanged);
}

const std::optional<RebaseProgress>& RepositoryState::rebaseProgress() const {
    return d->rebaseProgress;
}

void RepositoryState::setRebaseProgress(const std::optional<RebaseProgress>& value) {
    assignChanged(this, d->rebaseProgress, value, &RepositoryState::rebaseProgressChanged);
}

} // namespace corvask
