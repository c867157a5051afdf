/*
 * Splices the built rows after a change of one note or a move of the draft, instead of building
 * anew. followNotes gathers the touched lines by path and brings each file's notes and indices up
 * to date; only then does placeNotes change rows, first the hunks that show a touched line, then
 * the row for notes under no line. Both splices go through remakeRows, which keeps m_noteRows and
 * m_headerRows in step with m_rows. It works on complete rows only.
 */
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "app/views/review/diff_rows.h"

#include <algorithm>
#include <tuple>

// A change of one note and a move of the draft, followed in rows built: only the hunks that show a
// line they touch are made again, so a record of tens of thousands of notes is not read again for one.

namespace corvask {

std::optional<DiffRows::Followed> DiffRows::followNotes(const std::optional<NoteChange>& change) {
    if (m_build || !m_model) return std::nullopt;
    // An edit leaves its note on its line.
    if (change && change->before && change->after &&
        (change->before->path != change->after->path ||
         lineKey(change->before->side, change->before->line) !=
             lineKey(change->after->side, change->after->line)))
        return std::nullopt;
    const QString& worktree = WorktreeState::of(*m_model).selectedPath();
    // The lines touched, by path: the note's as it was and as it is, and the draft's before and now.
    QHash<QString, QSet<qint64>> touched;
    if (change)
        for (const std::optional<ReviewNote>& note : {change->before, change->after})
            if (note && note->worktree == worktree)
                touched[note->path].insert(lineKey(note->side, note->line));
    const QString draft = draftAnchorOf(*m_model);
    if (draft != m_draftAnchor)
        for (const QString& anchor : {m_draftAnchor, draft}) {
            if (anchor.isEmpty()) continue;
            const qsizetype end = anchor.lastIndexOf(QLatin1Char('\n'));
            touched[anchor.left(end)].insert(anchor.mid(end + 1).toLongLong());
        }

    // The notes first: a change they cannot follow leaves every row as it was.
    const QList<FileChanges>& changes = ChangesState::of(*m_model).changes();
    QList<std::tuple<int, QSet<qint64>, bool>> files;
    for (auto path = touched.cbegin(); path != touched.cend(); ++path) {
        // A file that is not among the changes shows no notes.
        const auto file = std::find_if(changes.cbegin(), changes.cend(), [&path](const FileChanges& each) {
            return each.path() == path.key();
        });
        if (file == changes.cend()) continue;
        const int index = int(file - changes.cbegin());
        bool orphansTouched = false;
        if (change && !followFileNotes(index, *change, orphansTouched)) return std::nullopt;
        files.append({index, path.value(), orphansTouched});
    }
    // Set once no file can refuse any more, so a refused follow keeps the anchor the rows were
    // built with.
    m_draftAnchor = draft;
    Followed followed;
    for (const auto& [file, keys, orphansTouched] : std::as_const(files))
        placeNotes(file, keys, orphansTouched, followed);
    return followed;
}

// Takes the change into the notes, then keeps byLine and anchored, which go by index into them, in
// step. `place` is the changed note's index; below zero, neither needs a change.
bool DiffRows::followFileNotes(int file, const NoteChange& change, bool& orphansTouched) {
    FileNotes& entry = m_fileNotes[size_t(file)];
    const QString& worktree = WorktreeState::of(*m_model).selectedPath();
    const QString& path = ChangesState::of(*m_model).changes()[file].path();
    auto onFile = [&](const ReviewNote& note) { return note.worktree == worktree && note.path == path; };
    qsizetype place = -1;
    if (!corvask::followNotes(entry.notes, change, ReviewState::of(*m_model).record().notes, onFile, &place))
        return false;
    if (place < 0) return true;
    const bool was = change.before && onFile(*change.before);
    const bool is = change.after && onFile(*change.after);
    // An edit keeps its index, and followNotes has refused one that changes line, so byLine and
    // anchored still fit.
    if (was && is) return true;
    if (is) {
        // Come in at the record's end: the last of the file's notes.
        entry.byLine[lineKey(change.after->side, change.after->line)].append(int(place));
        entry.anchored.push_back(false);
        return true;
    }
    // Read before the flag is erased: a note that stood under no line leaves the orphan row, which
    // no hunk would report.
    orphansTouched = !entry.anchored[size_t(place)];
    entry.anchored.erase(entry.anchored.begin() + place);
    const auto line = entry.byLine.find(lineKey(change.before->side, change.before->line));
    if (line != entry.byLine.end() && line->removeOne(int(place)) && line->isEmpty())
        entry.byLine.erase(line);
    // Later indices close the gap: of notes 0, 1 and 2, taking out 1 makes 2 the new 1. The
    // removed index has to be gone from byLine first, or it could not be told from the shifted
    // one.
    for (QList<int>& indices : entry.byLine)
        for (int& index : indices)
            if (index > place) --index;
    return true;
}

void DiffRows::placeNotes(int file, const QSet<qint64>& keys, bool orphansTouched, Followed& followed) {
    const FileEntry& entry = m_files[size_t(file)];
    if (entry.body.kind != DiffBody::Kind::sections && entry.body.kind != DiffBody::Kind::canvas) return;
    FileNotes& notes = m_fileNotes[size_t(file)];
    // The touched lines' notes stand under a line only once the hunks show them one again.
    QList<int> placed;
    for (const qint64 key : keys)
        if (const auto found = notes.byLine.constFind(key); found != notes.byLine.cend())
            for (const int index : *found) {
                // A note without a line may gain one now and so leave the orphan row.
                // appendNoteRow sets the cleared flag again where number and text both match;
                // otherwise the note ends as an orphan.
                orphansTouched = orphansTouched || !notes.anchored[size_t(index)];
                notes.anchored[size_t(index)] = false;
                placed.append(index);
            }
    for (int section = 0; section < entry.sections.size(); ++section) {
        const QList<DiffHunk>& hunks = entry.sections[section].diff.hunks;
        for (int hunk = 0; hunk < hunks.size(); ++hunk) {
            const QList<DiffLine>& lines = hunks[hunk].lines;
            if (std::any_of(lines.cbegin(), lines.cend(), [&keys](const DiffLine& line) {
                    const std::optional<qint64> key = anchorKey(line);
                    return key && keys.contains(*key);
                }))
                remakeHunkRows(file, section, hunk, keys, followed);
        }
    }
    for (const int index : std::as_const(placed))
        orphansTouched = orphansTouched || !notes.anchored[size_t(index)];

    // Asked after the hunks, whose remaking can move the file's end. An orphan row is the file's
    // last row.
    const int end = fileEnd(file);
    const bool had = m_rows[size_t(end - 1)].kind == RowKind::orphanNotes;
    const bool has =
        std::find(notes.anchored.cbegin(), notes.anchored.cend(), false) != notes.anchored.cend();
    // To drop the row, the range is that row and appendOrphanRow adds nothing; to add it, the
    // range is empty at the file's end.
    if (had != has)
        remakeRows(
            had ? end - 1 : end, end, [this, file] { appendOrphanRow(file); }, followed);
    if ((had || has) && (orphansTouched || had != has))
        followed.noteKeys.append(noteKey(Row{RowKind::orphanNotes, -1, file}));
}

void DiffRows::remakeHunkRows(int file, int section, int hunk, const QSet<qint64>& keys, Followed& followed) {
    const DiffHunk& lines = m_files[size_t(file)].sections[section].diff.hunks[hunk];
    auto inHunk = [&](const Row& row) {
        return row.file == file && row.section == section && row.hunk == hunk &&
               (isLineRow(row.kind) || row.kind == RowKind::notes);
    };
    // For notes rows only: their `line` indexes the hunk's lines in both layouts, while a split
    // row's `line` indexes split rows.
    auto touches = [&](const Row& row) {
        const std::optional<qint64> key = anchorKey(lines.lines[row.line]);
        return key && keys.contains(*key);
    };
    const Row header{RowKind::hunkHeader, qint8(section), file, hunk};
    const auto found = std::find(m_rows.cbegin() + headerRow(file), m_rows.cbegin() + fileEnd(file), header);
    Q_ASSERT(found != m_rows.cbegin() + fileEnd(file));
    const int first = int(found - m_rows.cbegin()) + 1;
    int end = first;
    while (size_t(end) < m_rows.size() && inHunk(m_rows[size_t(end)]))
        ++end;

    Following following{keys, {}};
    for (int row = first; row < end; ++row) {
        const Row& shape = m_rows[size_t(row)];
        if (shape.kind != RowKind::notes) continue;
        following.hadNotes.insert(shape.line);
        // Listed before the splice, while dropped rows can still be read; the loop after it lists
        // those made, so a row that stays is listed twice.
        if (touches(shape)) followed.noteKeys.append(noteKey(shape));
    }
    m_following = std::move(following);
    const int made = remakeRows(
        first, end,
        [&] {
            const int count = int(m_layout.split ? m_files[size_t(file)].splitRows[section][hunk].size()
                                                 : lines.lines.size());
            NoteHold hold;
            for (int line = 0; line < count; ++line)
                if (m_layout.split)
                    appendSplitLine(file, section, hunk, line);
                else
                    appendUnifiedLine(file, section, hunk, line, hold);
        },
        followed);
    m_following.reset();
    for (int row = first; row < made; ++row)
        if (m_rows[size_t(row)].kind == RowKind::notes && touches(m_rows[size_t(row)]))
            followed.noteKeys.append(noteKey(m_rows[size_t(row)]));
}

// The rows after the range are set aside so that `make` can append at the end of m_rows, where
// appendNoteRow and appendOrphanRow take a new row's index from m_rows.size().
int DiffRows::remakeRows(int from, int to, const std::function<void()>& make, Followed& followed) {
    // The notes rows in the range go, and those after it move with it.
    QStringList after;
    for (auto it = m_noteRows.begin(); it != m_noteRows.end();) {
        if (it.value() >= to) after.append(it.key());
        if (it.value() >= from && it.value() < to)
            it = m_noteRows.erase(it);
        else
            ++it;
    }
    const std::vector<Row> old(m_rows.begin() + from, m_rows.begin() + to);
    std::vector<Row> tail(m_rows.begin() + to, m_rows.end());
    m_rows.resize(size_t(from));
    make();
    const int end = int(m_rows.size());
    // Compared before the tail returns. Equal counts are not enough: a notes row dropped under one
    // line and made under another leaves the count but shifts the rows between.
    const bool same = std::equal(old.cbegin(), old.cend(), m_rows.cbegin() + from, m_rows.cend());
    m_rows.insert(m_rows.end(), tail.cbegin(), tail.cend());
    followed.rowsMoved = followed.rowsMoved || !same;
    // If five rows replace rows 10 to 13, `to` is 14, `end` 15 and `moved` 1. A header at `to`
    // itself moves too, as the next file's does when an orphan row comes in before it.
    if (const int moved = end - to; moved != 0) {
        for (const QString& key : std::as_const(after))
            m_noteRows[key] += moved;
        for (int& header : m_headerRows)
            if (header >= to) header += moved;
    }
    return end;
}

int DiffRows::fileEnd(int file) const {
    // The last file's rows end at the bottom padding.
    return size_t(file + 1) < m_headerRows.size() ? m_headerRows[size_t(file + 1)] : int(m_rows.size()) - 1;
}

} // namespace corvask
