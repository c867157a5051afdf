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
    m_reviewState->editedRecord().notes.append(ReviewNote::make(m_worktreeState->selectedPath(), draft.path,
                                                                draft.side, draft.line, draft.lineText,
                                                                draft.excerpt, draft.body));
    m_reviewState->setDraftNote(std::nullopt);
    saveRecord();
}

namespace {

// The first note of the record with the id; none when no note has it.
ReviewNote* noteWithId(ReviewRecord& record, const QUuid& id) {
    const auto found = std::find_if(record.notes.begin(), record.notes.end(),
                                    [&id](const ReviewNote& note) { return note.id == id; });
    return found == record.notes.end() ? nullptr : &*found;
}

} // namespace

void RepositoryModel::editNote(const QUuid& id, const QString& body) {
    ReviewNote* note = noteWithId(m_reviewState->editedRecord(), id);
    if (!note) return;
    note->body = body;
    note->updatedAt = QDateTime::currentDateTimeUtc();
    saveRecord();
}

void RepositoryModel::setNoteStatus(const QUuid& id, ReviewNote::Status status) {
    ReviewNote* note = noteWithId(m_reviewState->editedRecord(), id);
    if (!note) return;
    note->status = status;
    note->updatedAt = QDateTime::currentDateTimeUtc();
    saveRecord();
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
    Q_EMIT m_reviewState->recordChanged();
    m_reviewState->setLastResolved(resolved);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

void RepositoryModel::deleteNotes(const QList<ReviewNote>& notes) {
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
    for (const ResolvedNotes::Entry& entry : m_reviewState->lastResolved()->notes) {
        if (noteWithId(m_reviewState->editedRecord(), entry.note.id)) continue;
        m_reviewState->editedRecord().notes.insert(
            std::min(entry.index, m_reviewState->editedRecord().notes.size()), entry.note);
        Q_EMIT m_reviewState->recordChanged();
    }
    m_reviewState->setLastResolved(std::nullopt);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

} // namespace corvask
