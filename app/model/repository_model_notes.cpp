#include "app/model/repository_model_state.h"

#include "app/model/review_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/review/note_groups.h"

namespace corvask {

void RepositoryModel::beginNote(const FileDiff& diff, int hunk, int line) {
    if (hunk < 0 || hunk >= diff.hunks.size()) return;
    const DiffHunk& lines = diff.hunks.at(hunk);
    if (line < 0 || line >= lines.lines.size()) return;
    const DiffLine& noted = lines.lines.at(line);
    const bool old = noted.kind == DiffLine::Kind::removed;
    const std::optional<int> number = old ? noted.oldNumber : noted.newNumber;
    d->reviewState->setDraftNote(DraftNote{diff.newPath, old ? ReviewNote::Side::old : ReviewNote::Side::new_,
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
    if (!d->reviewState->draftNote()) return;
    const DraftNote draft = *d->reviewState->draftNote();
    // The trim only decides; the body is stored as typed.
    if (draft.body.trimmed().isEmpty()) {
        d->reviewState->setDraftNote(std::nullopt);
        return;
    }
    d->record.notes.append(ReviewNote::make(d->selectedPath, draft.path, draft.side, draft.line,
                                            draft.lineText, draft.excerpt, draft.body));
    d->reviewState->setDraftNote(std::nullopt);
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
    ReviewNote* note = noteWithId(d->record, id);
    if (!note) return;
    note->body = body;
    note->updatedAt = QDateTime::currentDateTimeUtc();
    saveRecord();
}

void RepositoryModel::setNoteStatus(const QUuid& id, ReviewNote::Status status) {
    ReviewNote* note = noteWithId(d->record, id);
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
    for (qsizetype index = 0; index < d->record.notes.size(); ++index)
        if (ids.contains(d->record.notes.at(index).id))
            resolved.notes.append({index, d->record.notes.at(index)});
    if (resolved.notes.isEmpty()) return;
    d->record.notes.removeIf([&ids](const ReviewNote& note) { return ids.contains(note.id); });
    // Observers see the record without the notes before the undo is offered.
    Q_EMIT recordChanged();
    d->reviewState->setLastResolved(resolved);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

void RepositoryModel::deleteNotes(const QList<ReviewNote>& notes) {
    QSet<QUuid> ids;
    for (const ReviewNote& note : notes)
        ids.insert(note.id);
    d->record.notes.removeIf([&ids](const ReviewNote& note) { return ids.contains(note.id); });
    saveRecord();
}

void RepositoryModel::undoResolve() {
    if (!d->reviewState->lastResolved()) return;
    // Ascending former places put the notes back where they were when nothing else moved; notes
    // added since shift them, and a place past the end appends.
    for (const ResolvedNotes::Entry& entry : d->reviewState->lastResolved()->notes) {
        if (noteWithId(d->record, entry.note.id)) continue;
        d->record.notes.insert(std::min(entry.index, d->record.notes.size()), entry.note);
        Q_EMIT recordChanged();
    }
    d->reviewState->setLastResolved(std::nullopt);
    // Saved as saveRecord() does; observers were told above.
    queueRecordWrite();
}

qsizetype RepositoryState::fileNoteCount(const QString& path) const {
    // Asked for each file row a screen reader reads: counted in place, nothing copied.
    return std::count_if(
        d->record.notes.cbegin(), d->record.notes.cend(), [this, &path](const ReviewNote& note) {
            return note.worktree == d->selectedPath && note.path == path && note.isUnresolved();
        });
}

qsizetype RepositoryState::worktreeNoteCount(const QString& worktree) const {
    return std::count_if(
        d->record.notes.cbegin(), d->record.notes.cend(),
        [&worktree](const ReviewNote& note) { return note.worktree == worktree && note.isUnresolved(); });
}

QList<ReviewNote> RepositoryState::notesOnFile(const QString& path) const {
    QList<ReviewNote> notes;
    for (const ReviewNote& note : d->record.notes)
        if (note.worktree == d->selectedPath && note.path == path) notes.append(note);
    return notes;
}

NoteGroups RepositoryState::noteGroups() const {
    // A round's or a commit's part of the diff says nothing about whether a note is outdated.
    const QList<ReviewNote> notes = worktreeNotes();
    // Without notes, tens of thousands of changed paths need not be gathered.
    if (notes.isEmpty()) return {};
    std::optional<QSet<QString>> paths;
    if (d->changesAreCurrent && d->roundView.isAll()) {
        paths.emplace();
        paths->reserve(d->changes.size());
        for (const FileChanges& file : d->changes)
            paths->insert(file.path());
    }
    return NoteGroups::make(notes, paths);
}

} // namespace corvask
