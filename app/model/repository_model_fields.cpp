#include "app/model/repository_model_state.h"

namespace corvask {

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

} // namespace corvask
