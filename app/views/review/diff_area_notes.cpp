#include "app/model/draft_note.h"
#include "app/model/repository_model.h"
#include "app/ui/font.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/inline_notes.h"
#include "app/views/review/note_card.h"
#include "kit/review/note_preview.h"

#include <QScrollBar>

#include <algorithm>

// The notes rows of the review diff: which lines carry notes or the draft, the outdated notes of
// each file, and the widgets placed over those rows while they are in view.

namespace corvask {

namespace {

qint64 lineKey(ReviewNote::Side side, qint64 number) {
    return number * 2 + (side == ReviewNote::Side::old ? 1 : 0);
}

// The side and number a note on the line is kept under; none for a line without a number there.
std::optional<qint64> anchorKey(const DiffLine& line) {
    if (line.kind == DiffLine::Kind::removed)
        return line.oldNumber ? std::optional(lineKey(ReviewNote::Side::old, *line.oldNumber)) : std::nullopt;
    return line.newNumber ? std::optional(lineKey(ReviewNote::Side::new_, *line.newNumber)) : std::nullopt;
}

const char* const generationProperty = "notesGeneration";

} // namespace

void DiffArea::clearNoteRows() {
    m_fileNotes.clear();
    m_noteRows.clear();
    m_notesByPath.clear();
    if (m_model)
        for (const ReviewNote& note : m_model->worktreeNotes())
            m_notesByPath[note.path].append(note);
    ++m_notesGeneration;
    const std::optional<DraftNote>& draft = m_model ? m_model->draftNote() : std::nullopt;
    m_draftAnchor = draft
                        ? draft->path + QLatin1Char('\n') + QString::number(lineKey(draft->side, draft->line))
                        : QString();
}

void DiffArea::draftChanged() {
    // Typing changes the draft's body only; the rows change when it starts, moves or ends.
    const std::optional<DraftNote>& draft = m_model->draftNote();
    const QString anchor =
        draft ? draft->path + QLatin1Char('\n') + QString::number(lineKey(draft->side, draft->line))
              : QString();
    if (anchor != m_draftAnchor) scheduleRebuild();
}

void DiffArea::beginFileNotes(int file) {
    FileNotes entry;
    entry.notes = m_notesByPath.value(m_model->changes()[file].path());
    entry.anchored.assign(size_t(entry.notes.size()), false);
    for (int i = 0; i < entry.notes.size(); ++i) {
        const ReviewNote& note = entry.notes[i];
        entry.byLine[lineKey(note.side, note.line)].append(i);
    }
    m_fileNotes.push_back(std::move(entry));
}

QList<ReviewNote> DiffArea::anchoredNotes(int file, const DiffLine& line) const {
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

bool DiffArea::draftAnchored(int file, const DiffLine& line) const {
    const std::optional<DraftNote>& draft = m_model->draftNote();
    if (!draft || draft->path != m_model->changes()[file].path()) return false;
    const std::optional<qint64> key = anchorKey(line);
    return key && *key == lineKey(draft->side, draft->line);
}

void DiffArea::appendNoteRow(int file, int section, int hunk, int line, const DiffLine& text) {
    FileNotes& entry = m_fileNotes[size_t(file)];
    bool any = false;
    if (const std::optional<qint64> key = anchorKey(text)) {
        const auto found = entry.byLine.constFind(*key);
        if (found != entry.byLine.cend())
            for (const int index : *found)
                if (entry.notes[index].lineText == text.text) {
                    entry.anchored[size_t(index)] = true;
                    any = true;
                }
    }
    if (!any && !draftAnchored(file, text)) return;
    const Row row{RowKind::notes, qint8(section), file, hunk, line};
    m_noteRows.insert(noteKey(row), int(m_rows.size()));
    m_rows.push_back(row);
}

bool DiffArea::holdsNotes(const DiffHunk& hunk, Build& build) {
    if (hunk.lines[build.line].kind != DiffLine::Kind::removed) return false;
    // Once per run of removed lines, so a long deletion is walked once.
    if (build.line >= build.removedRunEnd) {
        int end = build.line;
        while (end < hunk.lines.size() && hunk.lines[end].kind == DiffLine::Kind::removed)
            ++end;
        build.removedRunEnd = end;
        build.removedRunReplaced = end < hunk.lines.size() && hunk.lines[end].kind == DiffLine::Kind::added;
    }
    return build.removedRunReplaced;
}

void DiffArea::appendSplitNoteRows(int file, int section, int hunk, const SplitRow& split) {
    // A context line stands on both sides; its notes show once, under the right half.
    if (split.left && split.left->line.kind == DiffLine::Kind::removed)
        appendNoteRow(file, section, hunk, split.left->index, split.left->line);
    if (split.right) appendNoteRow(file, section, hunk, split.right->index, split.right->line);
}

QList<ReviewNote> DiffArea::orphans(int file) const {
    const FileNotes& entry = m_fileNotes[size_t(file)];
    QList<ReviewNote> notes;
    for (int i = 0; i < entry.notes.size(); ++i)
        if (!entry.anchored[size_t(i)]) notes.append(entry.notes[i]);
    return notes;
}

void DiffArea::appendOrphanRow(int file) {
    const FileNotes& entry = m_fileNotes[size_t(file)];
    if (std::find(entry.anchored.cbegin(), entry.anchored.cend(), false) == entry.anchored.cend()) return;
    const Row row{RowKind::orphanNotes, -1, file};
    m_noteRows.insert(noteKey(row), int(m_rows.size()));
    m_rows.push_back(row);
}

QString DiffArea::noteKey(const Row& row) const {
    const QString path = m_model->changes()[row.file].path();
    // Each kind has its own head, so no file name can make one kind's key another's.
    if (row.kind == RowKind::orphanNotes) return QStringLiteral("orphans\n") + path;
    return QStringLiteral("line\n") + path + QLatin1Char('\n') + QString::number(row.section) +
           QLatin1Char(':') + QString::number(row.hunk) + QLatin1Char(':') + QString::number(row.line);
}

int DiffArea::estimateNoteHeight(const Row& row) const {
    // A guess from the bodies' line counts; the row gets its real height once it is in view. Every
    // row is guessed at each build, so no note is copied here.
    const int callout = QFontMetrics(Font::style(TextStyle::callout)).lineSpacing();
    auto card = [callout](const ReviewNote& note) {
        return 20 + 22 + 6 + int(NotePreview::lineCount(note.body)) * callout;
    };
    const FileNotes& entry = m_fileNotes[size_t(row.file)];
    int height = 0;
    if (row.kind == RowKind::orphanNotes) {
        height = 24 + 16;
        for (int i = 0; i < entry.notes.size(); ++i)
            if (!entry.anchored[size_t(i)]) height += 8 + 16 + 4 + card(entry.notes[i]);
        return height;
    }
    const DiffLine& line = hunk(row).lines[row.line];
    height = 16;
    if (const std::optional<qint64> key = anchorKey(line))
        if (const auto found = entry.byLine.constFind(*key); found != entry.byLine.cend())
            for (const int index : *found)
                if (entry.notes[index].lineText == line.text) height += card(entry.notes[index]) + 8;
    if (draftAnchored(row.file, line)) height += 60 + 8 + 26 + 8;
    return height - 8;
}

QWidget* DiffArea::placedNoteWidget(int row) {
    const Row& shape = m_rows[size_t(row)];
    const QString key = noteKey(shape);
    QPointer<QWidget>& widget = m_noteWidgets[key];
    if (!widget) {
        NotesBlock* block = shape.kind == RowKind::orphanNotes
                                ? static_cast<NotesBlock*>(new OrphanNotes(m_model, viewport()))
                                : new InlineNotes(m_model, viewport());
        connect(block, &NotesBlock::heightChanged, this, [this, key] {
            const int at = m_noteRows.value(key, -1);
            if (at >= 0 && size_t(at) < m_measured.size()) m_measured[size_t(at)] = false;
            viewport()->update();
        });
        widget = block;
    }
    if (widget->property(generationProperty).toInt() != m_notesGeneration) {
        widget->setProperty(generationProperty, m_notesGeneration);
        if (shape.kind == RowKind::orphanNotes) {
            static_cast<OrphanNotes*>(widget.data())->setNotes(orphans(shape.file));
        } else {
            const DiffLine& line = hunk(shape).lines[shape.line];
            static_cast<InlineNotes*>(widget.data())
                ->setContent(anchoredNotes(shape.file, line), draftAnchored(shape.file, line));
        }
    }
    return widget;
}

int DiffArea::noteRowHeight(int row) {
    return placedNoteWidget(row)->heightForWidth(viewport()->width());
}

QWidget* DiffArea::noteWidget(int row) const {
    ensureRows();
    if (row < 0 || size_t(row) >= m_rows.size() || !isNoteRow(m_rows[size_t(row)].kind)) return nullptr;
    const QPointer<QWidget> widget = m_noteWidgets.value(noteKey(m_rows[size_t(row)]));
    return widget && widget->isVisible() ? widget.data() : nullptr;
}

void DiffArea::placeNoteWidgets() {
    if (m_noteWidgets.isEmpty() && m_noteRows.isEmpty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();
    // Widgets slide under the pinned file header, which is painted, so they are cut off at its foot.
    int clip = 0;
    if (const int file = pinnedFile(); file >= 0) {
        int y = 0;
        if (size_t(file + 1) < m_headerRows.size())
            y = std::min(0, int(offsetOf(m_headerRows[size_t(file + 1)]) - top) - fileHeaderHeight);
        clip = y + fileHeaderHeight;
    }
    QSet<QString> shown;
    for (int row = nearestRowAt(top); row >= 0 && row < laidOutRows() && offsetOf(row) < bottom; ++row) {
        if (!isNoteRow(m_rows[size_t(row)].kind)) continue;
        QWidget* widget = placedNoteWidget(row);
        const QRect rect(0, int(offsetOf(row) - top), width, rowHeightOf(row));
        if (widget->geometry() != rect) widget->setGeometry(rect);
        if (rect.top() < clip)
            widget->setMask(
                QRegion(0, clip - rect.top(), rect.width(), std::max(0, rect.bottom() + 1 - clip)));
        else if (!widget->mask().isEmpty())
            widget->clearMask();
        if (!widget->isVisible()) widget->show();
        shown.insert(noteKey(m_rows[size_t(row)]));
    }
    // Rows out of view keep no widgets; the draft lives in the model. An edit of a saved note lives
    // only in its card, so that widget stays, hidden, until its row comes back.
    for (auto it = m_noteWidgets.begin(); it != m_noteWidgets.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value()) {
            it.value()->hide();
            const QList<NoteCard*> cards = it.value()->findChildren<NoteCard*>();
            if (std::any_of(cards.cbegin(), cards.cend(),
                            [](const NoteCard* card) { return card->isEditing(); })) {
                ++it;
                continue;
            }
            it.value()->deleteLater();
        }
        it = m_noteWidgets.erase(it);
    }
}

} // namespace corvask
