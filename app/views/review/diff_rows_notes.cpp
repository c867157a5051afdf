/*
 * Matches the worktree's notes and the draft to diff lines by side and number, and makes the rows
 * that show them. A build reads the record once with readNotes, and beginFileNotes opens a file's
 * entry before its lines are appended. appendNoteRow then marks each note it finds a line for in
 * `anchored`, and appendOrphanRow, which has to come after the file's last line, collects the ones
 * left unmarked. m_noteRows maps each notes row's key to its place in m_rows.
 */
#include "app/model/changes_state.h"
#include "app/model/draft_note.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "app/views/review/diff_rows.h"
#include "kit/review/note_tally.h"
#include "kit/review/review_record.h"

#include <algorithm>

// Which lines of the review diff carry notes or the draft, and the notes of each file that match
// none of its lines.

namespace corvask {

qint64 DiffRows::lineKey(ReviewNote::Side side, qint64 number) {
    return number * 2 + (side == ReviewNote::Side::old ? 1 : 0);
}

std::optional<qint64> DiffRows::anchorKey(const DiffLine& line) {
    if (line.kind == DiffLine::Kind::removed)
        return line.oldNumber ? std::optional(lineKey(ReviewNote::Side::old, *line.oldNumber)) : std::nullopt;
    // A context line goes by its new number alone; a note on its old side does not stand under it.
    return line.newNumber ? std::optional(lineKey(ReviewNote::Side::new_, *line.newNumber)) : std::nullopt;
}

QString DiffRows::draftAnchorOf(const RepositoryState& model) {
    const std::optional<DraftNote>& draft = ReviewState::of(model).draftNote();
    return draft ? draft->path + QLatin1Char('\n') + QString::number(lineKey(draft->side, draft->line))
                 : QString();
}

void DiffRows::readNotes() {
    // Read in place: every change to the record builds the rows again. Counted first, so that notes
    // that all lie on one file share the record's list, and the others are copied once each.
    const QString& worktree = WorktreeState::of(*m_model).selectedPath();
    const QList<ReviewNote>& notes = ReviewState::of(*m_model).record().notes;
    const QHash<QString, qsizetype> counts = tallyNotes(
        notes, [](const ReviewNote& note) -> const QString& { return note.path; },
        [&worktree](const ReviewNote& note) { return note.worktree == worktree; });
    // A count equal to the whole record means no note is from another worktree, so the list can be
    // shared as it is.
    if (counts.size() == 1 && counts.cbegin().value() == notes.size()) {
        m_notesByPath.insert(counts.cbegin().key(), notes);
    } else {
        for (auto count = counts.cbegin(); count != counts.cend(); ++count)
            m_notesByPath[count.key()].reserve(count.value());
        for (const ReviewNote& note : notes)
            if (note.worktree == worktree) m_notesByPath[note.path].append(note);
    }
    m_draftAnchor = draftAnchorOf(*m_model);
}

// The entry is pushed at the end, so files have to come in the order of the changes for
// m_fileNotes to be indexed by file.
void DiffRows::beginFileNotes(int file) {
    FileNotes entry;
    entry.notes = m_notesByPath.value(ChangesState::of(*m_model).changes()[file].path());
    entry.anchored.assign(size_t(entry.notes.size()), false);
    for (int i = 0; i < entry.notes.size(); ++i) {
        const ReviewNote& note = entry.notes.at(i);
        entry.byLine[lineKey(note.side, note.line)].append(i);
    }
    m_fileNotes.push_back(std::move(entry));
}

QList<ReviewNote> DiffRows::anchoredNotes(int file, const DiffLine& line) const {
    const FileNotes& entry = m_fileNotes[size_t(file)];
    QList<ReviewNote> notes;
    const std::optional<qint64> key = anchorKey(line);
    if (!key) return notes;
    const auto found = entry.byLine.constFind(*key);
    if (found == entry.byLine.cend()) return notes;
    for (const int index : *found)
        if (entry.notes[index].lineText == line.text) notes.append(entry.notes[index]);
    return notes;
}

// Unlike a note, the draft goes by path, side and number alone; its line's text is not compared.
bool DiffRows::draftAnchored(int file, const DiffLine& line) const {
    const std::optional<DraftNote>& draft = ReviewState::of(*m_model).draftNote();
    if (!draft || draft->path != ChangesState::of(*m_model).changes()[file].path()) return false;
    const std::optional<qint64> key = anchorKey(line);
    return key && *key == lineKey(draft->side, draft->line);
}

void DiffRows::appendNoteRow(int file, int section, int hunk, int line, const DiffLine& text) {
    FileNotes& entry = m_fileNotes[size_t(file)];
    const std::optional<qint64> key = anchorKey(text);
    // A line a follow does not touch keeps its notes row, or its having none.
    const bool kept = m_following && !(key && m_following->keys.contains(*key));
    bool any = false;
    if (kept) {
        any = m_following->hadNotes.contains(line);
    } else if (key) {
        const auto found = entry.byLine.constFind(*key);
        if (found != entry.byLine.cend())
            for (const int index : *found)
                if (entry.notes.at(index).lineText == text.text) {
                    entry.anchored[size_t(index)] = true;
                    any = true;
                }
    }
    // A kept line is not asked about the draft: a move touches both its old and new line, and
    // hadNotes covers a draft that stayed.
    if (!any && (kept || !draftAnchored(file, text))) return;
    const Row row{RowKind::notes, qint8(section), file, hunk, line};
    m_noteRows.insert(noteKey(row), int(m_rows.size()));
    m_rows.push_back(row);
}

bool DiffRows::holdsNotes(const DiffHunk& hunk, int line, NoteHold& hold) {
    if (hunk.lines[line].kind != DiffLine::Kind::removed) return false;
    // Once per run of removed lines, so a long deletion is walked once.
    if (line >= hold.removedRunEnd) {
        int end = line;
        while (end < hunk.lines.size() && hunk.lines[end].kind == DiffLine::Kind::removed)
            ++end;
        hold.removedRunEnd = end;
        hold.removedRunReplaced = end < hunk.lines.size() && hunk.lines[end].kind == DiffLine::Kind::added;
    }
    return hold.removedRunReplaced;
}

// A row pairing a removed with an added line can give two notes rows, the removed line's first.
void DiffRows::appendSplitNoteRows(int file, int section, int hunk, const SplitRow& split) {
    // A context line stands on both sides; its notes show once, under the right half.
    if (split.left && split.left->line.kind == DiffLine::Kind::removed)
        appendNoteRow(file, section, hunk, split.left->index, split.left->line);
    if (split.right) appendNoteRow(file, section, hunk, split.right->index, split.right->line);
}

QList<ReviewNote> DiffRows::orphans(int file) const {
    const FileNotes& entry = m_fileNotes[size_t(file)];
    QList<ReviewNote> notes;
    for (int i = 0; i < entry.notes.size(); ++i)
        if (!entry.anchored[size_t(i)]) notes.append(entry.notes[i]);
    return notes;
}

void DiffRows::appendOrphanRow(int file) {
    const FileNotes& entry = m_fileNotes[size_t(file)];
    if (std::find(entry.anchored.cbegin(), entry.anchored.cend(), false) == entry.anchored.cend()) return;
    const Row row{RowKind::orphanNotes, -1, file};
    m_noteRows.insert(noteKey(row), int(m_rows.size()));
    m_rows.push_back(row);
}

QString DiffRows::noteKey(const Row& row) const {
    const QString path = ChangesState::of(*m_model).changes()[row.file].path();
    // Each kind has its own head, so no file name can make one kind's key another's.
    if (row.kind == RowKind::orphanNotes) return QStringLiteral("orphans\n") + path;
    return QStringLiteral("line\n") + path + QLatin1Char('\n') + QString::number(row.section) +
           QLatin1Char(':') + QString::number(row.hunk) + QLatin1Char(':') + QString::number(row.line);
}

} // namespace corvask
