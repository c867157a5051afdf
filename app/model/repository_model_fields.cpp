#include "app/model/repository_model_state.h"

#include "app/model/history_model.h"

namespace corvask {

const QList<Worktree>& RepositoryModel::worktrees() const {
    return d->worktrees;
}

void RepositoryModel::setWorktrees(const QList<Worktree>& value) {
    assignChanged(this, d->worktrees, value, &RepositoryModel::worktreesChanged);
}

const QString& RepositoryModel::selectedPath() const {
    return d->selectedPath;
}

void RepositoryModel::setSelectedPath(const QString& value) {
    assignChanged(this, d->selectedPath, value, &RepositoryModel::selectedPathChanged);
}

const QList<FileChanges>& RepositoryModel::changes() const {
    return d->changes;
}

void RepositoryModel::setChanges(const QList<FileChanges>& value) {
    assignChanged(this, d->changes, value, &RepositoryModel::changesChanged);
}

const QSet<QString>& RepositoryModel::generatedFiles() const {
    return d->generatedFiles;
}

void RepositoryModel::setGeneratedFiles(const QSet<QString>& value) {
    assignChanged(this, d->generatedFiles, value, &RepositoryModel::generatedFilesChanged);
}

const QList<CommitSummary>& RepositoryModel::commits() const {
    return d->commits;
}

void RepositoryModel::setCommits(const QList<CommitSummary>& value) {
    assignChanged(this, d->commits, value, &RepositoryModel::commitsChanged);
}

qint64 RepositoryModel::stashCount() const {
    return d->stashCount;
}

void RepositoryModel::setStashCount(qint64 value) {
    assignChanged(this, d->stashCount, value, &RepositoryModel::stashCountChanged);
}

const std::optional<PendingOperation>& RepositoryModel::pendingOperation() const {
    return d->pendingOperation;
}

void RepositoryModel::setPendingOperation(const std::optional<PendingOperation>& value) {
    assignChanged(this, d->pendingOperation, value, &RepositoryModel::pendingOperationChanged);
}

const ConflictSides& RepositoryModel::conflictSides() const {
    return d->conflictSides;
}

void RepositoryModel::setConflictSides(const ConflictSides& value) {
    assignChanged(this, d->conflictSides, value, &RepositoryModel::conflictSidesChanged);
}

const QMap<QString, ConflictText>& RepositoryModel::conflictTexts() const {
    return d->conflictTexts;
}

void RepositoryModel::setConflictTexts(const QMap<QString, ConflictText>& value) {
    assignChanged(this, d->conflictTexts, value, &RepositoryModel::conflictTextsChanged);
}

bool RepositoryModel::canUndoLastCommit() const {
    return d->canUndoLastCommit;
}

void RepositoryModel::setCanUndoLastCommit(bool value) {
    assignChanged(this, d->canUndoLastCommit, value, &RepositoryModel::canUndoLastCommitChanged);
}

const std::optional<QString>& RepositoryModel::branch() const {
    return d->branch;
}

void RepositoryModel::setBranch(const std::optional<QString>& value) {
    assignChanged(this, d->branch, value, &RepositoryModel::branchChanged);
}

const Repository::Tracking& RepositoryModel::tracking() const {
    return d->tracking;
}

void RepositoryModel::setTracking(const Repository::Tracking& value) {
    assignChanged(this, d->tracking, value, &RepositoryModel::trackingChanged);
}

const QStringList& RepositoryModel::branches() const {
    return d->branches;
}

void RepositoryModel::setBranches(const QStringList& value) {
    assignChanged(this, d->branches, value, &RepositoryModel::branchesChanged);
}

const QStringList& RepositoryModel::remoteNames() const {
    return d->remoteNames;
}

void RepositoryModel::setRemoteNames(const QStringList& value) {
    assignChanged(this, d->remoteNames, value, &RepositoryModel::remoteNamesChanged);
}

const std::optional<BisectStatus>& RepositoryModel::bisect() const {
    return d->bisect;
}

void RepositoryModel::setBisect(const std::optional<BisectStatus>& value) {
    assignChanged(this, d->bisect, value, &RepositoryModel::bisectChanged);
}

bool RepositoryModel::usesLFS() const {
    return d->usesLFS;
}

void RepositoryModel::setUsesLFS(bool value) {
    assignChanged(this, d->usesLFS, value, &RepositoryModel::usesLFSChanged);
}

const std::optional<QString>& RepositoryModel::defaultBase() const {
    return d->defaultBase;
}

void RepositoryModel::setDefaultBase(const std::optional<QString>& value) {
    assignChanged(this, d->defaultBase, value, &RepositoryModel::defaultBaseChanged);
}

bool RepositoryModel::isLoading() const {
    return d->isLoading;
}

void RepositoryModel::setIsLoading(bool value) {
    assignChanged(this, d->isLoading, value, &RepositoryModel::isLoadingChanged);
}

const ReviewRecord& RepositoryModel::record() const {
    return d->record;
}

void RepositoryModel::setRecord(const ReviewRecord& value) {
    d->record = value;
    Q_EMIT recordChanged();
}

const RoundView& RepositoryModel::roundView() const {
    return d->roundView;
}

void RepositoryModel::assignRoundView(const RoundView& value) {
    // The changes on show were read for the last view until a load reads them again.
    if (assignChanged(this, d->roundView, value, &RepositoryModel::roundViewChanged))
        setChangesAreCurrent(false);
}

bool RepositoryModel::hasLoaded() const {
    return d->hasLoaded;
}

void RepositoryModel::setHasLoaded(bool value) {
    assignChanged(this, d->hasLoaded, value, &RepositoryModel::hasLoadedChanged);
}

const std::optional<QString>& RepositoryModel::pendingWorktree() const {
    return d->pendingWorktree;
}

void RepositoryModel::setPendingWorktree(const std::optional<QString>& value) {
    assignChanged(this, d->pendingWorktree, value, &RepositoryModel::pendingWorktreeChanged);
}

bool RepositoryModel::changesAreCurrent() const {
    return d->changesAreCurrent;
}

void RepositoryModel::setChangesAreCurrent(bool value) {
    assignChanged(this, d->changesAreCurrent, value, &RepositoryModel::changesAreCurrentChanged);
}

const std::optional<QString>& RepositoryModel::operation() const {
    return d->operation;
}

void RepositoryModel::setOperation(const std::optional<QString>& value) {
    assignChanged(this, d->operation, value, &RepositoryModel::operationChanged);
}

const std::optional<QString>& RepositoryModel::errorMessage() const {
    return d->errorMessage;
}

void RepositoryModel::setErrorMessage(const std::optional<QString>& value) {
    assignChanged(this, d->errorMessage, value, &RepositoryModel::errorMessageChanged);
}

const std::optional<QString>& RepositoryModel::loadError() const {
    return d->loadError;
}

void RepositoryModel::setLoadError(const std::optional<QString>& value) {
    d->loadError = value;
}

const std::optional<QString>& RepositoryModel::notice() const {
    return d->notice;
}

void RepositoryModel::setNotice(const std::optional<QString>& value) {
    assignChanged(this, d->notice, value, &RepositoryModel::noticeChanged);
}

const std::optional<DiscardRecord>& RepositoryModel::lastDiscard() const {
    return d->lastDiscard;
}

void RepositoryModel::setLastDiscard(const std::optional<DiscardRecord>& value) {
    assignChanged(this, d->lastDiscard, value, &RepositoryModel::lastDiscardChanged);
}

const std::optional<ResolvedNotes>& RepositoryModel::lastResolved() const {
    return d->lastResolved;
}

void RepositoryModel::setLastResolved(const std::optional<ResolvedNotes>& value) {
    d->lastResolved = value;
    Q_EMIT lastResolvedChanged();
}

const QHash<PartKey, QSet<LineRef>>& RepositoryModel::selection() const {
    return d->selection;
}

void RepositoryModel::setSelection(const QHash<PartKey, QSet<LineRef>>& value) {
    assignChanged(this, d->selection, value, &RepositoryModel::selectionChanged);
}

const QHash<PartKey, QString>& RepositoryModel::selectionMarks() const {
    return d->selectionMarks;
}

void RepositoryModel::setSelectionMarks(const QHash<PartKey, QString>& value) {
    assignChanged(this, d->selectionMarks, value, &RepositoryModel::selectionMarksChanged);
}

const QString& RepositoryModel::commitMessage() const {
    return d->commitMessage;
}

void RepositoryModel::setCommitMessage(const QString& value) {
    assignChanged(this, d->commitMessage, value, &RepositoryModel::commitMessageChanged);
}

bool RepositoryModel::amend() const {
    return d->amend;
}

void RepositoryModel::setAmend(bool value) {
    assignChanged(this, d->amend, value, &RepositoryModel::amendChanged);
}

const std::optional<RepositoryModel::DraftNote>& RepositoryModel::draftNote() const {
    return d->draftNote;
}

void RepositoryModel::setDraftNote(const std::optional<DraftNote>& value) {
    assignChanged(this, d->draftNote, value, &RepositoryModel::draftNoteChanged);
}

const std::optional<QString>& RepositoryModel::focusedFile() const {
    return d->focusedFile;
}

void RepositoryModel::setFocusedFile(const std::optional<QString>& value) {
    assignChanged(this, d->focusedFile, value, &RepositoryModel::focusedFileChanged);
}

const std::optional<QUuid>& RepositoryModel::focusedNote() const {
    return d->focusedNote;
}

void RepositoryModel::setFocusedNote(const std::optional<QUuid>& value) {
    assignChanged(this, d->focusedNote, value, &RepositoryModel::focusedNoteChanged);
}

const std::optional<HunkStop>& RepositoryModel::hunkTarget() const {
    return d->hunkTarget;
}

void RepositoryModel::setHunkTarget(const std::optional<HunkStop>& value) {
    assignChanged(this, d->hunkTarget, value, &RepositoryModel::hunkTargetChanged);
}

const std::optional<HunkStop>& RepositoryModel::focusedHunk() const {
    return d->focusedHunk;
}

void RepositoryModel::setFocusedHunk(const std::optional<HunkStop>& value) {
    assignChanged(this, d->focusedHunk, value, &RepositoryModel::focusedHunkChanged);
}

bool RepositoryModel::refreshRequested() const {
    return d->refreshRequested;
}

void RepositoryModel::setRefreshRequested(bool value) {
    assignChanged(this, d->refreshRequested, value, &RepositoryModel::refreshRequestedChanged);
}

const QHash<PartKey, DiffSyntax>& RepositoryModel::syntax() const {
    return d->syntax;
}

void RepositoryModel::setSyntax(const QHash<PartKey, DiffSyntax>& value) {
    d->syntax = value;
    Q_EMIT syntaxChanged();
}

const std::optional<RepositoryModel::HunkEdit>& RepositoryModel::hunkEdit() const {
    return d->hunkEdit;
}

void RepositoryModel::setHunkEdit(const std::optional<HunkEdit>& value) {
    d->hunkEdit = value;
    Q_EMIT hunkEditChanged();
}

const std::optional<QSet<QString>>& RepositoryModel::remoteTags() const {
    return d->remoteTags;
}

void RepositoryModel::setRemoteTags(const std::optional<QSet<QString>>& value) {
    assignChanged(this, d->remoteTags, value, &RepositoryModel::remoteTagsChanged);
}

const std::optional<RebaseProgress>& RepositoryModel::rebaseProgress() const {
    return d->rebaseProgress;
}

void RepositoryModel::setRebaseProgress(const std::optional<RebaseProgress>& value) {
    assignChanged(this, d->rebaseProgress, value, &RepositoryModel::rebaseProgressChanged);
}

} // namespace corvask
