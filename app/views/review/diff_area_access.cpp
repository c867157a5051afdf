/*
 * Tells the keyboard and screen readers what the rows of the diff say, which buttons they hold and
 * what happens when one is pressed. The answers come from the rows in m_built together with the
 * model's current state, so they follow a staged build as far as it has got. A press on a row or
 * button is turned into a Hit and handed to act(), except for file header buttons, which go to
 * FileHeader::act(). A button is known by its position in the list from rowControls(), and
 * pressControl() reads that same position back, so the two must agree on the order.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/painted_list.h"
#include "app/views/common/file_row.h"
#include "app/views/common/line_text.h"
#include "app/views/common/note_row.h"
#include "app/views/common/status_badge.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/file_header.h"
#include "kit/review/review_note.h"

#include <QScrollBar>

namespace corvask {

namespace {

// The status title comes before the body, so a listener knows the kind of note before its text
// starts.
QString noteText(const ReviewNote& note) {
    return ReviewNote::title(note.status) + QStringLiteral(" note: ") + NoteRow::bodyText(note.body);
}

} // namespace

// While a huge diff is built in steps this is the count so far, and the methods below that check
// an index against it turn away rows that are not built yet.
int DiffArea::rowCount() const {
    // Never lays the rows out here: a screen reader's question must not rebuild the list under it.
    return int(m_built.size());
}

// The index must lie within rowCount(), as it is not checked here. A row starts as plain static
// text that cannot take the focus, and the cases change just what differs from that.
PaintedRows::Row DiffArea::row(int index) const {
    const Row& shown = m_built.row(index);
    const RepositoryState& model = *m_model;
    PaintedRows::Row row;
    row.role = QAccessible::StaticText;
    row.focusable = false;

    // With no default label, a kind that gets no case here would come out as static text without a
    // name.
    switch (shown.kind) {
    case RowKind::errorText:
        row.name = OperationStatus::of(model).errorMessage().value_or(QString());
        break;
    case RowKind::fileHeader: {
        // A row keeps the file's index in the model's list of changes, so the rows must stem from
        // the list that is read here.
        const FileChanges& file = ChangesState::of(model).changes()[shown.file];
        row.role = QAccessible::Heading;
        row.focusable = true;
        // The summary needs no note count, which would look through every note of the record for each
        // header a screen reader asks after.
        QStringList parts{StatusBadge::word(file), file.path(), FileRow(model, file, 0).summary()};
        parts.removeAll(QString()); // no counts before the lines are read
        // With an empty summary removed, the name is just the status word and the path with one
        // comma between them, and no separator is left dangling.
        row.name = parts.join(QStringLiteral(", "));
        if (ReviewState::of(model).isViewed(file)) row.name += QStringLiteral(", viewed");
        row.expanded = !WindowPresentation::of(model)->collapsedFiles().contains(file.path());
        // For a header, selected means the file the review has in focus; for line rows it means
        // lines chosen in the diff.
        row.selected = ReviewState::of(model).focusedFile() == file.path();
        break;
    }
    case RowKind::notice:
    case RowKind::placeholder:
    case RowKind::conflictPlaceholder:
        row.name = m_built.entry(shown.file).body.text;
        // activateRow() unfolds a notice and asks the agent for a conflict placeholder, but has
        // nothing to do for a plain placeholder, so that one does not take the focus.
        row.focusable = shown.kind != RowKind::placeholder;
        break;
    case RowKind::emptyPart:
        row.name =
            DiffBody::emptyPartText(m_built.section(shown).diff, ReviewState::of(model).ignoresWhitespace());
        break;
    case RowKind::partLabel:
        row.name = m_built.section(shown).part == DiffPart::staged ? QStringLiteral("Staged")
                                                                   : QStringLiteral("Not staged");
        break;
    case RowKind::hunkHeader:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = m_built.hunk(shown).header();
        // Hunks of the review part have no stage or unstage action. activateRow() and
        // rowControls() make the same test, and all three must agree or a row would announce an
        // action it does not offer.
        if (m_built.section(shown).part != DiffPart::review) row.description = hunkActionText(shown);
        break;
    case RowKind::line: {
        const DiffLine& line = m_built.hunk(shown).lines[shown.line];
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = LineText::spoken(line);
        row.selected = isSelected(shown, shown.line);
        // Lines are at level 1 and note rows at level 2, which places a note beneath the line it
        // follows.
        row.level = 1;
        break;
    }
    case RowKind::splitLine: {
        const SplitRow& split = m_built.splitRow(shown);
        QStringList sides;
        if (split.left) sides.append(LineText::spoken(split.left->line));
        // A context line stands in both halves and is spoken once, from the left. A changed pair
        // is spoken as left, semicolon, right, and a row with a right half alone speaks that half.
        if (split.right && !(split.left && split.left->line.kind == DiffLine::Kind::context))
            sides.append(LineText::spoken(split.right->line));
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = sides.join(QStringLiteral("; "));
        // The index kept in each half is the line's place in the hunk, which isSelected() expects.
        // One chosen half is enough to mark the whole row.
        row.selected = (split.left && isSelected(shown, split.left->index)) ||
                       (split.right && isSelected(shown, split.right->index));
        row.level = 1;
        break;
    }
    case RowKind::notes:
    case RowKind::orphanNotes: {
        // The note cards over the row are widgets of their own; this names what the row holds.
        const DiffLine* line = shown.kind == RowKind::notes ? m_built.sideLine(shown, false) : nullptr;
        QStringList notes;
        // An orphanNotes row leaves the line null, which picks the file's orphans instead of notes
        // anchored to a line.
        const QList<ReviewNote> held =
            line ? m_built.anchoredNotes(shown.file, *line) : m_built.orphans(shown.file);
        for (const ReviewNote& note : held)
            notes.append(noteText(note));
        row.name = notes.join(QStringLiteral("; "));
        // A row for which no notes were found has an empty name and is left out of the list, so a
        // reader does not stop on silence.
        row.listed = !row.name.isEmpty();
        row.level = 2;
        break;
    }
    case RowKind::conflict: {
        const ConflictRows* rows = conflictRows(shown.file);
        // Here the line number counts the conflict's own rows, not the lines of a hunk. If the
        // file has no conflict rows or the number is outside them, the name stays empty.
        if (rows && shown.line >= 0 && size_t(shown.line) < rows->rows.size()) {
            const ConflictRows::Row& conflict = rows->rows[size_t(shown.line)];
            switch (conflict.kind) {
            case ConflictRows::Row::Kind::header:
                row.name = rows->summary();
                break;
            case ConflictRows::Row::Kind::choices: {
                QStringList titles;
                for (const ConflictRows::Control& control : rows->choiceControls())
                    titles.append(control.title);
                row.name = titles.join(QStringLiteral(", "));
                break;
            }
            case ConflictRows::Row::Kind::hunkEdge:
                row.listed = false;
                break;
            default:
                row.name = conflict.text;
                break;
            }
        }
        break;
    }
    case RowKind::emptyState:
        row.name = emptyTitle();
        break;
    case RowKind::imageDiff:
        row.name = QStringLiteral("Image");
        break;
    case RowKind::bottomPadding:
        row.listed = false;
        break;
    }
    return row;
}

// A subset of what activateRow() accepts: hunk headers and lines can be activated as well, but do
// not count as buttons.
bool DiffArea::actsAsButton(int index) const {
    if (index < 0 || index >= rowCount()) return false;
    const RowKind kind = m_built.row(index).kind;
    return kind == RowKind::notice || kind == RowKind::conflictPlaceholder || kind == RowKind::fileHeader;
}

// Picks the target that stands for the row as a whole and passes it to act(). False means the row
// has nothing to activate; true means a hit was passed on, as act() reports no result.
bool DiffArea::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    const Row shown = m_built.row(index);

    Hit hit;
    hit.row = index;
    switch (shown.kind) {
    case RowKind::fileHeader:
        hit.target = Target::headerFold;
        break;
    case RowKind::notice:
        hit.target = Target::unfold;
        break;
    case RowKind::conflictPlaceholder:
        hit.target = Target::askAgent;
        break;
    case RowKind::hunkHeader:
        if (m_built.section(shown).part == DiffPart::review) return false;
        hit.target = Target::hunkAction;
        break;
    case RowKind::line:
        // A unified line uses this target whether it was added, removed or unchanged.
        hit.target = Target::newGutter;
        break;
    case RowKind::splitLine: {
        // The side that changed: a click on its gutter selects it for staging.
        hit.right = changedSideIsRight(shown);
        hit.target = hit.right ? Target::newGutter : Target::oldGutter;
        break;
    }
    default:
        return false;
    }
    // No pointer is involved, so the row's centre, mapped from the viewport to the screen, stands
    // in for the click position.
    act(hit, Qt::NoModifier, viewport()->mapToGlobal(rowRect(index).center()));
    return true;
}

void DiffArea::scrollToRow(int index) {
    // The pinned file header covers the top of the view: only a header itself may go under it.
    QRect rect = rowRect(index);
    // Moving the top edge alone makes the rectangle 36 pixels taller. A row whose top is at 20 is
    // asked for from -16, and once that edge is brought to the top of the view the row itself
    // starts at 36, just below the pinned header.
    if (m_built.row(index).kind != RowKind::fileHeader) rect.setTop(rect.top() - fileHeaderHeight);
    PaintedList::scrollIntoView(this, rect);
}

// The rectangles are in viewport coordinates and hold for the current scroll position. A bad
// index, or a row without buttons, gives an empty list.
QList<PaintedRows::Control> DiffArea::rowControls(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const Row& shown = m_built.row(index);
    const QRect rect = rowRect(index);
    QList<Control> controls;
    switch (shown.kind) {
    case RowKind::fileHeader: {
        const FileHeader header(*m_model, ChangesState::of(*m_model).changes()[shown.file]);
        for (const FileHeader::Control button : header.controls()) {
            Control control;
            control.name = header.accessibleName(button);
            control.description = header.helpText(button);
            control.rect = header.controlRect(rect, button).toRect();
            if (button == FileHeader::Control::viewed) {
                control.role = QAccessible::CheckBox;
                control.checked = header.viewed();
            }
            controls.append(control);
        }
        break;
    }
    case RowKind::hunkHeader:
        if (m_built.section(shown).part == DiffPart::review) break;
        // The order matters: pressControl() takes position 0 as the hunk action and the next one
        // as the menu.
        controls.append({QAccessible::Button, hunkActionText(shown), QString(),
                         targetRect(index, Target::hunkAction), std::nullopt});
        controls.append({QAccessible::Button, QStringLiteral("More hunk actions"), QString(),
                         targetRect(index, Target::hunkMenu), std::nullopt});
        break;
    case RowKind::conflict: {
        const QList<ConflictRows::Control> buttons = conflictControls(index);
        // The loop index serves as the position in the list, the number conflictControlRect()
        // takes and the one pressControl() stores in the hit, so no button may be skipped here.
        for (int button = 0; button < buttons.size(); ++button)
            controls.append({QAccessible::Button, buttons[button].title, buttons[button].help,
                             conflictControlRect(index, button), std::nullopt});
        break;
    }
    default:
        break;
    }
    return controls;
}

// File header buttons act at once and return. The other kinds first fill in a hit, and their
// control number is checked further down.
void DiffArea::pressControl(int index, int control) {
    if (index < 0 || index >= rowCount()) return;
    const Row shown = m_built.row(index);
    Hit hit;
    hit.row = index;
    switch (shown.kind) {
    case RowKind::fileHeader: {
        // A copy: folding or staging changes the model's list under it.
        const FileChanges file = ChangesState::of(*m_model).changes()[shown.file];
        const QList<FileHeader::Control> buttons = FileHeader(*m_model, file).controls();
        // The buttons are listed afresh from the present state, and a number outside that list
        // does nothing.
        if (control >= 0 && control < buttons.size()) FileHeader::act(m_model, file, buttons[control]);
        return;
    }
    case RowKind::hunkHeader:
        // Any number but 0 becomes the menu for now; the range check below then drops a 2 or a
        // negative one.
        hit.target = control == 0 ? Target::hunkAction : Target::hunkMenu;
        break;
    case RowKind::conflict:
        hit.target = Target::conflictControl;
        hit.control = control;
        break;
    default:
        return;
    }
    const QList<Control> controls = rowControls(index);
    // This also stops presses on a review hunk, whose list of controls is empty.
    if (control < 0 || control >= controls.size()) return;
    // The centre of the button gives act() a screen position, as a click on it would.
    act(hit, Qt::NoModifier, viewport()->mapToGlobal(controls[control].rect.center()));
}

} // namespace corvask
