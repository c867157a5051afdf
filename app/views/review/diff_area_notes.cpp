#include "app/model/draft_note.h"
#include "app/model/review_state.h"
#include "app/ui/font.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/inline_notes.h"
#include "app/views/review/note_card.h"
#include "kit/review/note_preview.h"

#include <QScrollBar>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

// The notes rows of the review diff: how a change of one note or a move of the draft is followed in
// them, their heights, and the widgets placed over them while they are in view.

namespace corvask {

namespace {

const char* const generationProperty = "notesGeneration";

} // namespace

void DiffArea::recordChanged() {
    const std::optional<NoteChange>& change = ReviewState::of(*m_model).noteChange();
    // One note's change waits at a time; a second before the follow builds the rows, as any other does.
    if (!change || m_followedChange) return scheduleRebuild();
    m_followedChange = change;
    scheduleFollow();
}

void DiffArea::scheduleFollow() {
    if (m_dirty || m_followDue) return;
    m_followDue = true;
    QMetaObject::invokeMethod(
        this, [this] { ensureRows(); }, Qt::QueuedConnection);
    viewport()->update();
}

void DiffArea::draftChanged() {
    // Typing changes the draft's body only; the rows change when it starts, moves or ends.
    if (DiffRows::draftAnchorOf(*m_model) != m_built.draftAnchor()) scheduleFollow();
}

void DiffArea::followNotes() {
    m_followDue = false;
    const std::optional<NoteChange> change = std::exchange(m_followedChange, std::nullopt);
    const std::optional<ReadingPlace> place = readingPlace();
    const std::optional<DiffRows::Followed> followed = m_model ? m_built.followNotes(change) : std::nullopt;
    if (!followed) return rebuild();
    if (followed->rowsMoved) forgetRowState();
    // The rows whose notes changed are guessed again, taking over what still holds of their last
    // guesses, and their widgets filled again; every other row keeps its guess and widget.
    for (const QString& key : followed->noteKeys) {
        if (const auto known = m_noteEstimates.find(key); known != m_noteEstimates.end()) {
            m_lastNoteEstimates.insert(key, std::move(*known));
            m_noteEstimates.erase(known);
        }
        if (const QPointer<QWidget> widget = m_noteWidgets.value(key))
            widget->setProperty(generationProperty, -1);
    }
    // Laid out as a build lays its rows out: every row guessed, those in view measured again.
    m_measured.assign(m_built.size(), false);
    rowsChanged();
    m_lastNoteEstimates.clear();
    updateScrollBars();
    m_anchorPath = place ? place->path : QString();
    m_anchorDelta = place ? place->delta : 0;
    restoreAnchor(true);
    viewport()->update();
}

int DiffArea::estimateNoteHeight(const Row& row) const {
    // A guess from the bodies' line counts; the row gets its real height once it is in view. A row's
    // notes are fixed for a build, so a resize guesses nothing again; the next build takes a row's
    // guess over while its bodies and the draft are the same, so a change of the record guesses only
    // the rows it touched. No note is copied here.
    const int callout = QFontMetrics(Font::style(TextStyle::callout)).lineSpacing();
    const bool orphans = row.kind == RowKind::orphanNotes;
    const DiffLine* line = orphans ? nullptr : &m_built.hunk(row).lines[row.line];
    const bool draft = line && m_built.draftAnchored(row.file, *line);
    const QString key = m_built.noteKey(row);
    if (const auto built = m_noteEstimates.constFind(key);
        built != m_noteEstimates.cend() && built->callout == callout && built->draft == draft)
        return built->height;
    const DiffRows::FileNotes& entry = m_built.fileNotes(row.file);
    QVarLengthArray<const ReviewNote*, 16> notes;
    if (orphans) {
        for (int i = 0; i < entry.notes.size(); ++i)
            if (!entry.anchored[size_t(i)]) notes.append(&entry.notes[i]);
    } else if (const std::optional<qint64> anchor = DiffRows::anchorKey(*line)) {
        if (const auto found = entry.byLine.constFind(*anchor); found != entry.byLine.cend())
            for (const int index : *found)
                if (entry.notes[index].lineText == line->text) notes.append(&entry.notes[index]);
    }
    // A body held by a guess cannot be freed, so a body at its address is that very text.
    auto sameBodies = [&notes](const NoteEstimate& known) {
        if (known.bodies.size() != notes.size()) return false;
        for (qsizetype i = 0; i < notes.size(); ++i)
            if (known.bodies[i].constData() != notes[i]->body.constData() ||
                known.bodies[i].size() != notes[i]->body.size())
                return false;
        return true;
    };
    NoteEstimate estimate;
    if (auto last = m_lastNoteEstimates.find(key); last != m_lastNoteEstimates.end()) {
        estimate = std::move(*last);
        m_lastNoteEstimates.erase(last);
    }
    if (!sameBodies(estimate)) {
        estimate.bodies.clear();
        estimate.lines.clear();
        const NoteLineCounts& counted = ReviewState::of(*m_model).noteLineCounts();
        for (const ReviewNote* note : notes) {
            estimate.bodies.append(note->body);
            const std::optional<int> lines = counted.lines(*note);
            estimate.lines.push_back(lines ? *lines : int(NotePreview::lineCount(note->body)));
        }
    }
    estimate.draft = draft;
    estimate.callout = callout;
    auto card = [callout](int lines) { return 20 + 22 + 6 + lines * callout; };
    int height = 0;
    if (orphans) {
        height = 24 + 16;
        for (const int lines : estimate.lines)
            height += 8 + 16 + 4 + card(lines);
    } else {
        height = 16;
        for (const int lines : estimate.lines)
            height += card(lines) + 8;
        if (draft) height += 60 + 8 + 26 + 8;
        height -= 8;
    }
    estimate.height = height;
    m_noteEstimates.insert(key, std::move(estimate));
    return height;
}

QWidget* DiffArea::placedNoteWidget(int row) {
    const Row& shape = m_built.row(row);
    const QString key = m_built.noteKey(shape);
    QPointer<QWidget>& widget = m_noteWidgets[key];
    if (!widget) {
        NotesBlock* block = shape.kind == RowKind::orphanNotes
                                ? static_cast<NotesBlock*>(new OrphanNotes(m_model, viewport()))
                                : new InlineNotes(m_model, viewport());
        connect(block, &NotesBlock::heightChanged, this, [this, key] {
            const int at = m_built.noteRows().value(key, -1);
            if (at >= 0 && size_t(at) < m_measured.size()) m_measured[size_t(at)] = false;
            viewport()->update();
        });
        widget = block;
    }
    if (widget->property(generationProperty).toInt() != m_notesGeneration) {
        widget->setProperty(generationProperty, m_notesGeneration);
        if (shape.kind == RowKind::orphanNotes) {
            static_cast<OrphanNotes*>(widget.data())->setNotes(m_built.orphans(shape.file));
        } else {
            const DiffLine& line = m_built.hunk(shape).lines[shape.line];
            static_cast<InlineNotes*>(widget.data())
                ->setContent(m_built.anchoredNotes(shape.file, line),
                             m_built.draftAnchored(shape.file, line));
        }
    }
    return widget;
}

int DiffArea::noteRowHeight(int row) {
    return placedNoteWidget(row)->heightForWidth(viewport()->width());
}

QWidget* DiffArea::noteWidget(int row) const {
    ensureRows();
    if (row < 0 || size_t(row) >= m_built.size() || !isNoteRow(m_built.row(row).kind)) return nullptr;
    const QPointer<QWidget> widget = m_noteWidgets.value(m_built.noteKey(m_built.row(row)));
    return widget && widget->isVisible() ? widget.data() : nullptr;
}

void DiffArea::placeNoteWidgets() {
    if (m_noteWidgets.isEmpty() && m_built.noteRows().isEmpty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();
    // Widgets slide under the pinned file header, which is painted, so they are cut off at its foot.
    int clip = 0;
    if (const int file = pinnedFile(); file >= 0) {
        int y = 0;
        if (size_t(file + 1) < m_built.headerRows().size())
            y = std::min(0, int(offsetOf(m_built.headerRow(file + 1)) - top) - fileHeaderHeight);
        clip = y + fileHeaderHeight;
    }
    QSet<QString> shown;
    for (int row = nearestRowAt(top); row >= 0 && row < laidOutRows() && offsetOf(row) < bottom; ++row) {
        if (!isNoteRow(m_built.row(row).kind)) continue;
        QWidget* widget = placedNoteWidget(row);
        const QRect rect(0, int(offsetOf(row) - top), width, rowHeightOf(row));
        if (widget->geometry() != rect) widget->setGeometry(rect);
        if (rect.top() < clip)
            widget->setMask(
                QRegion(0, clip - rect.top(), rect.width(), std::max(0, rect.bottom() + 1 - clip)));
        else if (!widget->mask().isEmpty())
            widget->clearMask();
        if (!widget->isVisible()) widget->show();
        shown.insert(m_built.noteKey(m_built.row(row)));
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
