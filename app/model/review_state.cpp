/*
 * Stores what the model and the views put into the review and tells observers through Qt signals.
 * Most setters go through assignChanged and stay silent for an equal value; the record, the last
 * resolve, the hunk edit and the syntax are stored and told each time. A record change is told
 * with or without the single note it touched, and that note can be read only while recordChanged
 * is being told. The quiet assignments leave the telling to their caller. The source pointers
 * start as null, so setSources has to run before any read that follows them.
 */
#include "app/model/review_state.h"

#include "app/model/assign_changed.h"

#include <algorithm>
#include <utility>

namespace corvask {

// Keeps plain pointers and owns none of them, so each object must outlive its use here. The last
// one points at the caller's own flag, which lets isSavingRecord() see its present value without
// being told.
void ReviewState::setSources(const RepositoryState* repository, const WorktreeState* worktree,
                             const ChangesState* changes, const BranchState* branch,
                             const bool* savingRecord) {
    m_repository = repository;
    m_worktree = worktree;
    m_changes = changes;
    m_branch = branch;
    m_savingRecord = savingRecord;
}

void ReviewState::setRecord(const ReviewRecord& record) {
    m_record = record;
    tellRecordChanged();
}

void ReviewState::tellRecordChanged() {
    // A change told from an observer of a note's change is not that note's.
    std::optional<NoteChange> outer = std::exchange(m_noteChange, std::nullopt);
    Q_EMIT recordChanged();
    // Put back after the emit, so that observers of an outer change who are still to be called
    // find their own note again.
    m_noteChange = std::move(outer);
}

// The change is set just for the length of the emit; a slot that runs later, over a queued
// connection, no longer finds it.
void ReviewState::tellNoteChange(NoteChange change) {
    std::optional<NoteChange> outer = std::exchange(m_noteChange, std::move(change));
    Q_EMIT recordChanged();
    m_noteChange = std::move(outer);
}

bool ReviewState::setRoundView(const RoundView& view) {
    return assignChanged(this, m_roundView, view, &ReviewState::roundViewChanged);
}

void ReviewState::setIsReviewing(bool reviewing) {
    assignChanged(this, m_isReviewing, reviewing, &ReviewState::isReviewingChanged);
    // Decided by the argument and not the member, so closing is told even when an observer of
    // isReviewingChanged has just turned review on again.
    if (!reviewing) Q_EMIT reviewClosed();
}

void ReviewState::setLastDiscard(const std::optional<DiscardRecord>& discard) {
    assignChanged(this, m_lastDiscard, discard, &ReviewState::lastDiscardChanged);
}

void ReviewState::setLastResolved(const std::optional<ResolvedNotes>& notes) {
    m_lastResolved = notes;
    Q_EMIT lastResolvedChanged();
}

void ReviewState::setSelection(const QHash<PartKey, QSet<LineRef>>& selection) {
    assignChanged(this, m_selection, selection, &ReviewState::selectionChanged);
}

void ReviewState::setSelectionMarks(const QHash<PartKey, QString>& marks) {
    assignChanged(this, m_selectionMarks, marks, &ReviewState::selectionMarksChanged);
}

void ReviewState::setCommitMessage(const QString& message) {
    assignChanged(this, m_commitMessage, message, &ReviewState::commitMessageChanged);
}

void ReviewState::setAmend(bool amend) {
    assignChanged(this, m_amend, amend, &ReviewState::amendChanged);
}

void ReviewState::setDraftNote(const std::optional<DraftNote>& note) {
    assignChanged(this, m_draftNote, note, &ReviewState::draftNoteChanged);
}

void ReviewState::setFocusedFile(const std::optional<QString>& path) {
    assignChanged(this, m_focusedFile, path, &ReviewState::focusedFileChanged);
}

void ReviewState::setFocusedNote(const std::optional<QUuid>& id) {
    assignChanged(this, m_focusedNote, id, &ReviewState::focusedNoteChanged);
}

void ReviewState::setHunkTarget(const std::optional<HunkStop>& stop) {
    assignChanged(this, m_hunkTarget, stop, &ReviewState::hunkTargetChanged);
}

void ReviewState::setFocusedHunk(const std::optional<HunkStop>& stop) {
    assignChanged(this, m_focusedHunk, stop, &ReviewState::focusedHunkChanged);
}

void ReviewState::setHunkEdit(const std::optional<HunkEdit>& edit) {
    m_hunkEdit = edit;
    Q_EMIT hunkEditChanged();
}

void ReviewState::setIgnoresWhitespace(bool ignores) {
    assignChanged(this, m_ignoresWhitespace, ignores, &ReviewState::ignoresWhitespaceChanged);
}

void ReviewState::setSyntax(const QHash<PartKey, DiffSyntax>& syntax) {
    m_syntax = syntax;
    Q_EMIT syntaxChanged();
}

// On true the caller still has to emit selectionChanged, once everything else it loads is in
// place.
bool ReviewState::assignSelectionQuietly(QHash<PartKey, QSet<LineRef>> selection) {
    if (m_selection == selection) return false;
    m_selection = std::move(selection);
    return true;
}

bool ReviewState::assignSelectionMarksQuietly(QHash<PartKey, QString> marks) {
    if (m_selectionMarks == marks) return false;
    m_selectionMarks = std::move(marks);
    return true;
}

std::optional<LineTokens> ReviewState::lineSyntax(const QString& path, DiffPart part,
                                                  const DiffLine& line) const {
    const auto entry = m_syntax.constFind(PartKey{path, part});
    if (entry == m_syntax.cend()) return std::nullopt;
    return entry->tokens(line);
}

// Counts staged and unstaged parts alike: three lines selected in a staged part give 3 here, while
// hasSelectedLines() is false.
qsizetype ReviewState::selectedLineCount() const {
    qsizetype count = 0;
    for (const QSet<LineRef>& lines : m_selection)
        count += lines.size();
    return count;
}

bool ReviewState::hasSelectedLines() const {
    const QList<PartKey> keys = m_selection.keys();
    // Looks at the keys alone, so the answer rests on a part's key leaving the selection together
    // with its last line.
    return std::any_of(keys.cbegin(), keys.cend(),
                       [](const PartKey& key) { return key.part == DiffPart::unstaged; });
}

} // namespace corvask
