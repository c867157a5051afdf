#include "app/model/repository_model.h"

#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/review/note_groups.h"

#include <utility>

namespace corvask {

void RepositoryModel::beginNote(const FileDiff& diff, int hunk, int line) {
    if (hunk < 0 || hunk >= diff.hunks.size()) return;
    const DiffHunk& lines = diff.hunks.at(hunk);
    if (line < 0 || line >= lines.lines.size()) return;
    const DiffLine& noted = lines.lines.at(line);
    const bool old = noted.kind == DiffLine::Kind::removed;
    const std::optional<int> number = old ? noted.oldNumber : noted.newNumber;
    m_reviewState->setDraftNote(DraftNote{diff.newPath, old ? ReviewNote::Side::old : ReviewNote::Side::new_,
                                          number.value_or(0), noted.text, noteExcerpt(lines, line),
                                          QString()});
}

QString RepositoryModel::noteExcerpt(const DiffHunk& hunk, int line) {
    QStringList excerpt;
    const qsizetype last = std::min<qsizetype>(line + 3, hunk.lines.size() - 1);
    for (qsizetype index = std::max(line - 3, 0); index <= last; ++index) {
        const DiffLine& each = hunk.lines.at(index);
        excerpt.append(DiffLine::marker(each.kind) + each.text);
    }
    return excerpt.join(QLatin1Char('\n'));
}

void RepositoryModel::saveDraftNote() {
    if (!m_reviewState->draftNote()) return;
    const DraftNote draft = *m_reviewState->draftNote();
    // The trim only decides; the body is stored as typed.
    if (draft.body.trimmed().isEmpty()) {
        m_reviewState->setDraftNote(std::nullopt);
        return;
    }
    const ReviewNote note = ReviewNote::make(m_worktreeState->selectedPath(), draft.path, draft.side,
                                             draft.line, draft.lineText, draft.excerpt, draft.body);
    m_reviewState->editedRecord().notes.append(note);
    m_reviewState->setDraftNote(std::nullopt);
    saveNoteChange(NoteChange::added(note, m_reviewState->record().notes.size() - 1));
}

namespace {

// The place of the first note with the id among the notes; -1 when none has it.
qsizetype indexOfNote(const QList<ReviewNote>& notes, const QUuid& id) {
    const auto found =
        std::find_if(notes.cbegin(), notes.cend(), [&id](const ReviewNote& note) { return note.id == id; });
    return found == notes.cend() ? -1 : found - notes.cbegin();
}

// Changes the note with the id in place, dated now; what changed, none when no note has the id. Looked
// for without writing, which would copy a list a save still holds for nothing.
template <typename Change>
std::optional<NoteChange> changeNote(QList<ReviewNote>& notes, const QUuid& id, Change change) {
    const qsizetype index = indexOfNote(std::as_const(notes), id);
    if (index < 0) return std::nullopt;
    const ReviewNote before = std::as_const(notes).at(index);
    ReviewNote& note = notes[index];
    change(note);
    note.updatedAt = QDateTime::currentDateTimeUtc();
    return NoteChange::edited(before, note, index);
}

} // namespace

void RepositoryModel::saveNoteChange(NoteChange change) {
    m_reviewState->tellNoteChange(std::move(change));
    queueRecordWrite();
}

void RepositoryModel::editNote(const QUuid& id, const QString& body) {
    if (const std::optional<NoteChange> change = changeNote(m_reviewState->editedRecord().notes, id,
                                                            [&body](ReviewNote& note) { note.body = body; }))
        saveNoteChange(*change);
}

void RepositoryModel::setNoteStatus(const QUuid& id, ReviewNote::Status status) {
    if (const std::optional<NoteChange> change = changeNote(
            m_reviewState->editedRecord().notes, id, [status](ReviewNote& note) { note.status = status; }))
        saveNoteChange(*change);
}

void RepositoryModel::resolveNotes(const QList<ReviewNote>& notes) {
    QSet<QUuid> ids;
    for (const ReviewNote& note : notes)
        ids.insert(note.id);
    ResolvedNotes resolved{QUuid::createUuid(), {}};
    for (qsizetype index = 0; index < m_reviewState->record().notes.size(); ++index)
        if (ids.contains(m_reviewState->record().notes.at(index).id))
            resolved.notes.append({index, m_reviewState->record().notes.at(index)});
    if (resolved.notes.isEmpty()) return;
    m_reviewState->editedRecord().notes.removeIf(
        [&ids](const ReviewNote& note) { return ids.contains(note.id); });
    // Observers see the record without the notes before the undo is offered.
    if (resolved.notes.size() == 1)
        m_reviewState->tellNoteChange(NoteChange::removed(resolved.notes[0].note, resolved.notes[0].index));
    else
        m_reviewState->tellRecordChanged();
    m_reviewState->setLastResolved(resolved);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

void RepositoryModel::deleteNotes(const QList<ReviewNote>& notes) {
    if (const qsizetype index =
            notes.size() == 1 ? indexOfNote(m_reviewState->record().notes, notes[0].id) : -1;
        index >= 0) {
        const ReviewNote removed = m_reviewState->record().notes.at(index);
        m_reviewState->editedRecord().notes.removeAt(index);
        saveNoteChange(NoteChange::removed(removed, index));
        return;
    }
    QSet<QUuid> ids;
    for (const ReviewNote& note : notes)
        ids.insert(note.id);
    m_reviewState->editedRecord().notes.removeIf(
        [&ids](const ReviewNote& note) { return ids.contains(note.id); });
    saveRecord();
}

void RepositoryModel::undoResolve() {
    if (!m_reviewState->lastResolved()) return;
    // Ascending former places put the notes back where they were when nothing else moved; notes
    // added since shift them, and a place past the end appends.
    const bool one = m_reviewState->lastResolved()->notes.size() == 1;
    for (const ResolvedNotes::Entry& entry : m_reviewState->lastResolved()->notes) {
        if (indexOfNote(m_reviewState->record().notes, entry.note.id) >= 0) continue;
        const qsizetype index = std::min(entry.index, m_reviewState->record().notes.size());
        m_reviewState->editedRecord().notes.insert(index, entry.note);
        if (one)
            m_reviewState->tellNoteChange(NoteChange::added(entry.note, index));
        else
            m_reviewState->tellRecordChanged();
    }
    m_reviewState->setLastResolved(std::nullopt);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

} // namespace corvask
