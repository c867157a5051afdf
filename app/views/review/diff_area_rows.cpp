/*
 * Presents the painted rows of the diff as items with a role, a name, a place and controls, so
 * that assistive technology and the keyboard can reach what is otherwise just pixels. Questions
 * are answered from the area's current rows and offsets and from the model, without building or
 * measuring anything. Actions go the other way: a row or control is turned into the Hit that a
 * click there would give and passed to the area's act(), except for file header buttons, which go
 * to FileHeader::act(). Indexes are valid below rowCount(), and a control's index is its position
 * in rowControls().
 */
#include "app/views/review/diff_area_rows.h"

#include "app/model/repository_model.h"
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

QString noteText(const ReviewNote& note) {
    return ReviewNote::title(note.status) + QStringLiteral(" note: ") + NoteRow::bodyText(note.body);
}

} // namespace

// Counts the rows that have both content and an offset, because the other methods read both by
// index: 500 rows of which 200 are laid out count as 200.
int DiffAreaRows::rowCount() const {
    // Never lays the rows out here: a screen reader's question must not rebuild the list under it.
    return int(std::min<size_t>(m_area.m_rows.size(), size_t(m_area.m_offsets.size())));
}

// Expects an index below rowCount(), as it does not check. A row starts as plain text that cannot
// take focus, and the kinds that can be acted on or read line by line change that.
PaintedRows::Row DiffAreaRows::row(int index) const {
    const DiffArea::Row& shown = m_area.m_rows[size_t(index)];
    const RepositoryModel& model = *m_area.m_model;
    Row row;
    row.role = QAccessible::StaticText;
    row.focusable = false;
    using Kind = DiffArea::RowKind;
    switch (shown.kind) {
    case Kind::errorText:
        row.name = model.errorMessage().value_or(QString());
        break;
    case Kind::fileHeader: {
        const FileChanges& file = model.changes()[shown.file];
        row.role = QAccessible::Heading;
        row.focusable = true;
        // Status, path and summary come first and ", viewed" last, so the parts that tell files
        // apart are heard early.
        row.name = QStringList{StatusBadge::word(file), file.path(), FileRow(model, file).summary()}.join(
            QStringLiteral(", "));
        if (model.isViewed(file)) row.name += QStringLiteral(", viewed");
        row.expanded = !model.collapsedFiles().contains(file.path());
        row.selected = model.focusedFile() == file.path();
        break;
    }
    case Kind::notice:
    case Kind::placeholder:
    case Kind::conflictPlaceholder:
        row.name = m_area.m_files[size_t(shown.file)].body.text;
        // A notice and a conflict placeholder can be activated in activateRow(), so they take
        // focus; a plain placeholder has nothing to activate.
        row.focusable = shown.kind != Kind::placeholder;
        break;
    case Kind::emptyPart:
        row.name = DiffBody::emptyPartText(m_area.section(shown).diff, model.ignoresWhitespace());
        break;
    case Kind::partLabel:
        row.name = m_area.section(shown).part == DiffPart::staged ? QStringLiteral("Staged")
                                                                  : QStringLiteral("Not staged");
        break;
    case Kind::hunkHeader:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = m_area.hunk(shown).header();
        // The description names what activating the row does. Hunks of the review part have no
        // such action, and activateRow() refuses them likewise.
        if (m_area.section(shown).part != DiffPart::review) row.description = m_area.hunkActionText(shown);
        break;
    case Kind::line: {
        const DiffLine& line = m_area.hunk(shown).lines[shown.line];
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = LineText::spoken(line);
        row.selected = m_area.isSelected(shown, shown.line);
        // Lines are at level 1 and the notes under them at level 2, which tells a screen reader
        // that the notes belong to the line.
        row.level = 1;
        break;
    }
    case Kind::splitLine: {
        const SplitRow& split = m_area.splitRow(shown);
        QStringList sides;
        if (split.left) sides.append(LineText::spoken(split.left->line));
        // A context line reads the same on both sides, so it is spoken once, from the left. A
        // changed pair is spoken as old, then new, and a line found on one side only is spoken
        // alone.
        if (split.right && !(split.left && split.left->line.kind == DiffLine::Kind::context))
            sides.append(LineText::spoken(split.right->line));
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = sides.join(QStringLiteral("; "));
        row.selected = (split.left && m_area.isSelected(shown, split.left->index)) ||
                       (split.right && m_area.isSelected(shown, split.right->index));
        row.level = 1;
        break;
    }
    case Kind::notes:
    case Kind::orphanNotes: {
        // The note cards over the row are widgets of their own; this names what the row holds.
        const DiffLine* line = shown.kind == Kind::notes ? m_area.sideLine(shown, false) : nullptr;
        QStringList notes;
        const QList<ReviewNote> held =
            line ? m_area.anchoredNotes(shown.file, *line) : m_area.orphans(shown.file);
        for (const ReviewNote& note : held)
            notes.append(noteText(note));
        row.name = notes.join(QStringLiteral("; "));
        // With no notes to read out the name is empty, and the row is left out so that a reader
        // does not stop on silence.
        row.listed = !row.name.isEmpty();
        row.level = 2;
        break;
    }
    case Kind::conflict: {
        const ConflictRows* rows = m_area.conflictRows(shown.file);
        // Here the row's line number is an index into the file's conflict rows. If it does not fit
        // them, the row keeps an empty name.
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
    case Kind::emptyState:
        row.name = m_area.emptyTitle();
        break;
    case Kind::imageDiff:
        row.name = QStringLiteral("Image");
        break;
    case Kind::bottomPadding:
        row.listed = false;
        break;
    }
    return row;
}

// The result is in viewport coordinates: with the scroll value at 4800, a row at offset 5000 has
// its top at y = 200, and rows above the view have negative ones.
QRect DiffAreaRows::rowRect(int index) const {
    // Wrapped rows far from view keep their estimated height: measuring them is the paint's job.
    return QRect(0, int(m_area.m_offsets.offset(index) - m_area.verticalScrollBar()->value()),
                 m_area.viewport()->width(), m_area.m_offsets.height(index));
}

// The reverse of rowRect(): adding the scroll value turns the point back into an offset. Its x
// plays no part, as rows span the full width.
int DiffAreaRows::rowAt(const QPoint& viewportPoint) const {
    if (rowCount() == 0) return -1;
    const int row = m_area.m_offsets.rowAt(m_area.verticalScrollBar()->value() + viewportPoint.y());
    return row < rowCount() ? row : -1;
}

// Does what a plain click on the row's main target does. False means that nothing was attempted,
// for a bad index or a kind without an action; true means the hit was passed on, whatever came of
// it. The row's centre serves as the position on screen.
bool DiffAreaRows::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    const DiffArea::Row shown = m_area.m_rows[size_t(index)];
    using Kind = DiffArea::RowKind;
    using Target = DiffArea::Target;
    DiffArea::Hit hit;
    hit.row = index;
    switch (shown.kind) {
    case Kind::fileHeader:
        hit.target = Target::headerFold;
        break;
    case Kind::notice:
        hit.target = Target::unfold;
        break;
    case Kind::conflictPlaceholder:
        hit.target = Target::askAgent;
        break;
    case Kind::hunkHeader:
        if (m_area.section(shown).part == DiffPart::review) return false;
        hit.target = Target::hunkAction;
        break;
    case Kind::line:
        // A unified row has one line, so the new gutter stands for it even when the line was
        // removed.
        hit.target = Target::newGutter;
        break;
    case Kind::splitLine: {
        // The side that changed: a click on its gutter selects it for staging.
        hit.right = m_area.changedSideIsRight(shown);
        hit.target = hit.right ? Target::newGutter : Target::oldGutter;
        break;
    }
    default:
        return false;
    }
    m_area.act(hit, Qt::NoModifier, m_area.viewport()->mapToGlobal(rowRect(index).center()));
    return true;
}

void DiffAreaRows::scrollToRow(int index) {
    // The pinned file header covers the top of the view: only a header itself may go under it.
    QRect rect = rowRect(index);
    // The rectangle grows upwards by the header's height while its bottom stays. If the header
    // were 40 high, a row at y = 10 would ask for the view from y = -30, so that it comes to rest
    // below the header and not behind it.
    if (m_area.m_rows[size_t(index)].kind != DiffArea::RowKind::fileHeader)
        rect.setTop(rect.top() - DiffArea::fileHeaderHeight);
    PaintedList::scrollIntoView(&m_area, rect);
}

// The order of the controls is a contract with pressControl(), which gets back just a position in
// this list.
QList<PaintedRows::Control> DiffAreaRows::rowControls(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const DiffArea::Row& shown = m_area.m_rows[size_t(index)];
    const QRect rect = rowRect(index);
    QList<Control> controls;
    switch (shown.kind) {
    case DiffArea::RowKind::fileHeader: {
        const FileHeader header(*m_area.m_model, m_area.m_model->changes()[shown.file],
                                m_area.lineCounts(shown.file));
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
    case DiffArea::RowKind::hunkHeader:
        if (m_area.section(shown).part == DiffPart::review) break;
        // The action must stay first and the menu second: pressControl() takes 0 for the action
        // and anything else for the menu.
        controls.append({QAccessible::Button, m_area.hunkActionText(shown), QString(),
                         m_area.targetRect(index, DiffArea::Target::hunkAction), std::nullopt});
        controls.append({QAccessible::Button, QStringLiteral("More hunk actions"), QString(),
                         m_area.targetRect(index, DiffArea::Target::hunkMenu), std::nullopt});
        break;
    case DiffArea::RowKind::conflict: {
        const QList<ConflictRows::Control> buttons = m_area.conflictControls(index);
        for (int button = 0; button < buttons.size(); ++button)
            controls.append({QAccessible::Button, buttons[button].title, buttons[button].help,
                             m_area.conflictControlRect(index, button), std::nullopt});
        break;
    }
    default:
        break;
    }
    return controls;
}

// Header buttons are handled and finished inside their own case. The other kinds fill in a hit
// first and have their control index checked afterwards against rowControls(). That check also
// turns away hunks of the review part, whose list is empty.
void DiffAreaRows::pressControl(int index, int control) {
    if (index < 0 || index >= rowCount()) return;
    const DiffArea::Row shown = m_area.m_rows[size_t(index)];
    using Target = DiffArea::Target;
    DiffArea::Hit hit;
    hit.row = index;
    switch (shown.kind) {
    case DiffArea::RowKind::fileHeader: {
        // A copy: folding or staging changes the model's list under it.
        const FileChanges file = m_area.m_model->changes()[shown.file];
        const QList<FileHeader::Control> buttons = FileHeader(*m_area.m_model, file).controls();
        if (control >= 0 && control < buttons.size()) FileHeader::act(m_area.m_model, file, buttons[control]);
        return;
    }
    case DiffArea::RowKind::hunkHeader:
        hit.target = control == 0 ? Target::hunkAction : Target::hunkMenu;
        break;
    case DiffArea::RowKind::conflict:
        hit.target = Target::conflictControl;
        hit.control = control;
        break;
    default:
        return;
    }
    const QList<Control> controls = rowControls(index);
    if (control < 0 || control >= controls.size()) return;
    // The control's centre goes along as the screen position, in place of the pointer position a
    // click would supply.
    m_area.act(hit, Qt::NoModifier, m_area.viewport()->mapToGlobal(controls[control].rect.center()));
}

} // namespace corvask
