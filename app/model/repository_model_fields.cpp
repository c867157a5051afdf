#include "app/model/repository_model_state.h"

#include "app/model/history_model.h"

namespace corvask {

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

const ReviewRecord& RepositoryState::record() const {
    return d->record;
}

void RepositoryState::setRecord(const ReviewRecord& value) {
    d->record = value;
    ++d->recordChanges;
    Q_EMIT recordChanged();
}

const RoundView& RepositoryState::roundView() const {
    return d->roundView;
}

void RepositoryModel::assignRoundView(const RoundView& value) {
    // The changes on show were read for the last view until a load reads them again.
    if (assignChanged(this, d->roundView, value, &RepositoryState::roundViewChanged))
        d->worktreeState->setChangesAreCurrent(false);
}

const std::optional<DiscardRecord>& RepositoryState::lastDiscard() const {
    return d->lastDiscard;
}

void RepositoryState::setLastDiscard(const std::optional<DiscardRecord>& value) {
    assignChanged(this, d->lastDiscard, value, &RepositoryState::lastDiscardChanged);
}

const std::optional<ResolvedNotes>& RepositoryState::lastResolved() const {
    return d->lastResolved;
}

void RepositoryState::setLastResolved(const std::optional<ResolvedNotes>& value) {
    d->lastResolved = value;
    Q_EMIT lastResolvedChanged();
}

const QHash<PartKey, QSet<LineRef>>& RepositoryState::selection() const {
    return d->selection;
}

void RepositoryState::setSelection(const QHash<PartKey, QSet<LineRef>>& value) {
    assignChanged(this, d->selection, value, &RepositoryState::selectionChanged);
}

const QHash<PartKey, QString>& RepositoryState::selectionMarks() const {
    return d->selectionMarks;
}

void RepositoryState::setSelectionMarks(const QHash<PartKey, QString>& value) {
    assignChanged(this, d->selectionMarks, value, &RepositoryState::selectionMarksChanged);
}

const QString& RepositoryState::commitMessage() const {
    return d->commitMessage;
}

void RepositoryState::setCommitMessage(const QString& value) {
    assignChanged(this, d->commitMessage, value, &RepositoryState::commitMessageChanged);
}

bool RepositoryState::amend() const {
    return d->amend;
}

void RepositoryState::setAmend(bool value) {
    assignChanged(this, d->amend, value, &RepositoryState::amendChanged);
}

const std::optional<RepositoryModel::DraftNote>& RepositoryState::draftNote() const {
    return d->draftNote;
}

void RepositoryState::setDraftNote(const std::optional<DraftNote>& value) {
    assignChanged(this, d->draftNote, value, &RepositoryState::draftNoteChanged);
}

const std::optional<QString>& RepositoryState::focusedFile() const {
    return d->focusedFile;
}

void RepositoryState::setFocusedFile(const std::optional<QString>& value) {
    assignChanged(this, d->focusedFile, value, &RepositoryState::focusedFileChanged);
}

const std::optional<QUuid>& RepositoryState::focusedNote() const {
    return d->focusedNote;
}

void RepositoryState::setFocusedNote(const std::optional<QUuid>& value) {
    assignChanged(this, d->focusedNote, value, &RepositoryState::focusedNoteChanged);
}

const std::optional<HunkStop>& RepositoryState::hunkTarget() const {
    return d->hunkTarget;
}

void RepositoryState::setHunkTarget(const std::optional<HunkStop>& value) {
    assignChanged(this, d->hunkTarget, value, &RepositoryState::hunkTargetChanged);
}

const std::optional<HunkStop>& RepositoryState::focusedHunk() const {
    return d->focusedHunk;
}

void RepositoryState::setFocusedHunk(const std::optional<HunkStop>& value) {
    assignChanged(this, d->focusedHunk, value, &RepositoryState::focusedHunkChanged);
}

bool RepositoryModel::refreshRequested() const {
    return m_refreshRequested;
}

void RepositoryModel::setRefreshRequested(bool value) {
    assignChanged(this, m_refreshRequested, value, &RepositoryModel::refreshRequestedChanged);
}

const QHash<PartKey, DiffSyntax>& RepositoryState::syntax() const {
    return d->syntax;
}

void RepositoryState::setSyntax(const QHash<PartKey, DiffSyntax>& value) {
    d->syntax = value;
    Q_EMIT syntaxChanged();
}

const std::optional<RepositoryModel::HunkEdit>& RepositoryState::hunkEdit() const {
    return d->hunkEdit;
}

void RepositoryState::setHunkEdit(const std::optional<HunkEdit>& value) {
    d->hunkEdit = value;
    Q_EMIT hunkEditChanged();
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
