/*
 * Moves the keyboard row and derives from it the selected lines, the focused file and the focused
 * hunk. moveCurrentRow drives the rest: it finds the new row, has selectRange gather the changed
 * lines between anchor and row, then tells ReviewState where the focus is.
 */
#include "app/model/part_key.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/views/review/diff_area.h"

namespace corvask {

void DiffArea::moveCurrentRow(int step, bool extend) {
    if (!m_model) return;
    ensureRows();
    const int before = painted().focusRow();
    // If the focused row has scrolled out of view the step is not applied; focus starts at the
    // first focusable row in view instead.
    if (before >= 0 && rowRect(before).intersects(viewport()->rect())) {
        if (!painted().moveFocus(step)) return;
    } else if (!beginCurrentRowInView()) {
        return;
    }
    const int current = painted().focusRow();
    if (current < 0) return;
    // A plain move drops the old anchor. Extending from row 10 to 11 without a valid anchor sets
    // it to 10, so both rows are in the range; further steps keep it.
    if (!extend || m_keyAnchor < 0 || m_keyAnchor >= int(m_built.size()))
        m_keyAnchor = extend && before >= 0 ? before : current;
    selectRange(m_keyAnchor, current);

    // The sidebar and the hunk commands follow the keyboard.
    const Row& row = m_built.row(current);
    if (row.file < 0) return;
    const QString path = m_built.change(row).path();
    ReviewState::of(*m_model).setFocusedFile(path);
    ReviewState::of(*m_model).setFocusedHunk(
        row.hunk >= 0 && row.section >= 0
            ? std::optional<HunkStop>(HunkStop{path, m_built.section(row).part, row.hunk})
            : std::nullopt);
}

bool DiffArea::beginCurrentRowInView() {
    const int count = rowCount();
    for (int index = std::max(firstVisibleRow(), 0); index < count; ++index) {
        if (!row(index).focusable) continue;
        painted().setFocusRow(index);
        return true;
    }
    return false;
}

void DiffArea::selectRange(int anchor, int current) {
    // The range stays in the part where it began: lines of two parts are never staged together.
    const Row& from = m_built.row(anchor);
    // An anchor outside any section, such as a file header, leaves the choice of part to the
    // current row.
    const Row& part = from.section >= 0 ? from : m_built.row(current);
    if (part.file < 0 || part.section < 0 || m_built.section(part).part == DiffPart::review) {
        ReviewState::of(*m_model).setSelection({});
        return;
    }
    QSet<LineRef> lines;
    // The anchor may lie below the current row, so the bounds are ordered first.
    for (int index = std::min(anchor, current); index <= std::max(anchor, current); ++index) {
        const Row& row = m_built.row(index);
        if (row.file == part.file && row.section == part.section && isLineRow(row.kind))
            lines.unite(changedLines(row));
    }
    ReviewOperations::of(*m_model).selectOnly(m_built.change(part).path(), m_built.section(part).part, lines);
}

// A plain row gives at most one line and a split row up to two, each named by its index in the
// hunk. Context lines are left out.
QSet<LineRef> DiffArea::changedLines(const Row& row) const {
    QSet<LineRef> lines;
    if (row.kind == RowKind::line) {
        if (m_built.hunk(row).lines[row.line].kind != DiffLine::Kind::context)
            lines.insert(LineRef{row.hunk, row.line});
        return lines;
    }
    const SplitRow& split = m_built.splitRow(row);
    for (const std::optional<SplitRow::Side>* side : {&split.left, &split.right})
        if (*side && (*side)->line.kind != DiffLine::Kind::context)
            lines.insert(LineRef{row.hunk, (*side)->index});
    return lines;
}

bool DiffArea::changedSideIsRight(const Row& row) const {
    const SplitRow& split = m_built.splitRow(row);
    return split.right && split.right->line.kind != DiffLine::Kind::context;
}

// The section is tested before it is looked up, as a row may have none. An index alone is not
// enough, because hunks of other files and parts share the same numbers.
bool DiffArea::inFocusedHunk(const Row& row, const std::optional<HunkStop>& focused) const {
    if (!focused || row.hunk != focused->index || row.section < 0) return false;
    if (row.kind != RowKind::hunkHeader && !isLineRow(row.kind) && !isNoteRow(row.kind)) return false;
    return m_built.section(row).part == focused->part && m_built.change(row).path() == focused->path;
}

} // namespace corvask
