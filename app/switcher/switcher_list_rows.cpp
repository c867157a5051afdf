/*
 * Presents the list as one sequence in which headings are numbered along with the rows. It stores
 * no index map: rowOf and indexOfRow walk the list's present rows at each call, and the other
 * methods translate through them before they ask the list.
 */
#include "app/switcher/switcher_list_rows.h"

#include "app/switcher/switcher_list.h"

namespace corvask {

namespace {

// Headings come before the first row of each section, so a row's index counts the sections up to it.
int sectionsUpTo(const QList<SwitcherRow>& rows, int row) {
    // With groups A, A, B, row 2 has two sections up to it, so its index is 2 + 2 = 4.
    int sections = 0;
    for (int i = 0; i <= row && i < rows.size(); ++i)
        if (i == 0 || rows[i].group != rows[i - 1].group) ++sections;
    return sections;
}

} // namespace

int SwitcherListRows::rowCount() const {
    const QList<SwitcherRow>& rows = m_list.rows();
    // An empty list passes -1 as the row; the loop does not run and the count is 0.
    return int(rows.size()) + sectionsUpTo(rows, int(rows.size()) - 1);
}

int SwitcherListRows::indexOfRow(int row) const {
    return row < 0 || row >= m_list.rows().size() ? -1 : row + sectionsUpTo(m_list.rows(), row);
}

int SwitcherListRows::rowOf(int index) const {
    const QList<SwitcherRow>& rows = m_list.rows();
    // The counter at steps over headings as well as rows: groups A, A, B give -1 at indexes 0 and
    // 3, and also from 5 on.
    for (int row = 0, at = 0; row < rows.size(); ++row, ++at) {
        if (row == 0 || rows[row].group != rows[row - 1].group) {
            if (at == index) return -1;
            ++at;
        }
        if (at == index) return row;
    }
    return -1;
}

PaintedRows::Row SwitcherListRows::row(int index) const {
    Row shown;
    const int row = rowOf(index);
    if (row < 0) {
        // The heading of the section whose first row follows it.
        shown.role = QAccessible::Heading;
        shown.focusable = false;
        // Needs an index below rowCount(). A heading is directly followed by its section's first
        // row, so index + 1 then names a row.
        shown.name = SwitcherRow::groupTitle(m_list.rows()[rowOf(index + 1)].group);
        return shown;
    }
    const SwitcherRow& switcherRow = m_list.rows()[row];
    QStringList texts{switcherRow.title};
    if (!switcherRow.detail.isEmpty()) texts.append(switcherRow.detail);
    if (switcherRow.status) texts.append(*switcherRow.status);
    shown.name = texts.join(QStringLiteral(", "));
    shown.selected = m_list.current() == switcherRow.target;
    return shown;
}

QRect SwitcherListRows::rowRect(int index) const {
    const int row = rowOf(index);
    if (row >= 0) return m_list.visibleRowRect(row);
    // Past the end there is no following row either, which tells that case from a heading.
    const int next = rowOf(index + 1);
    return next < 0 ? QRect() : m_list.visibleHeaderRect(m_list.rows()[next].group);
}

int SwitcherListRows::rowAt(const QPoint& viewportPoint) const {
    for (int index = 0; index < rowCount(); ++index)
        if (rowRect(index).contains(viewportPoint)) return index;
    return -1;
}

bool SwitcherListRows::activateRow(int index) {
    const int row = rowOf(index);
    if (row < 0) return false;
    Q_EMIT m_list.chosen(m_list.rows()[row].target);
    return true;
}

void SwitcherListRows::scrollToRow(int index) {
    const int row = rowOf(index);
    // A heading or an index out of range leaves the list where it is.
    if (row >= 0) m_list.scrollTo(m_list.rows()[row].target);
}

} // namespace corvask
