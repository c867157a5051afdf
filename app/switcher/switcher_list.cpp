/*
 * Flattens the switcher's rows into painted entries, putting a header entry before each run of
 * rows of one group. An entry knows its row (-1 for a header) and m_entryOfRow knows each row's
 * entry; setRows rebuilds both together, so they have to be kept in step. The overrides called by
 * the base view count in entries, while the public methods take row indexes, groups or targets.
 * Pointer moves and presses only emit signals; the selection changes when setCurrent is called.
 */
#include "app/switcher/switcher_list.h"

#include "app/switcher/switcher_row_view.h"
#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace corvask {

namespace {
constexpr int headerInset = 12, headerBottom = 6;

QFont headerFont() {
    return Font::sized(12, QFont::Medium);
}
} // namespace

SwitcherList::SwitcherList(QWidget* parent) : PaintedListView(parent) {
    setObjectName(QStringLiteral("switcherList"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // select nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    setContentMargins(QMargins(padding, padding, padding, padding));
    setScrollStep(SwitcherRowView::height);
}

// The order comes from allGroups, not from the rows, and each group appears once: rows in other,
// needsYou, other give needsYou, other.
QList<SwitcherRow::Group> SwitcherList::presentGroups(const QList<SwitcherRow>& rows) {
    QList<SwitcherRow::Group> groups;
    for (SwitcherRow::Group group : SwitcherRow::allGroups)
        if (std::any_of(rows.begin(), rows.end(),
                        [group](const SwitcherRow& row) { return row.group == group; }))
            groups.append(group);
    return groups;
}

int SwitcherList::estimatedHeight(const QList<SwitcherRow>& rows) {
    // Three rows in two groups give three row heights + 2 * 30 + 2 * 8. This counts one header per
    // distinct group, so it matches the entries of setRows when rows of a group stand together.
    const int estimate = SwitcherRowView::height * int(rows.size()) +
                         headerHeight * int(presentGroups(rows).size()) + 2 * padding;
    return qMin(estimate, maximumHeight);
}

void SwitcherList::setRows(const QList<SwitcherRow>& rows) {
    // Equal rows keep the scroll position and the row under the pointer.
    if (rows == m_rows) return;
    m_rows = rows;
    // The old index may mean another row now; after the reset the next move over a row emits
    // hovered again.
    m_underPointer = -1;
    m_entries.clear();
    m_entryOfRow.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        // A header before the first row of each section.
        if (i == 0 || m_rows[i].group != m_rows[i - 1].group) m_entries.append({m_rows[i].group});
        // Taken before the row's own entry is appended, so the size is the index that entry gets.
        // Groups A, A, B give the entries header, 0, 1, header, 2 and the map 1, 2, 4.
        m_entryOfRow.append(int(m_entries.size()));
        m_entries.append({m_rows[i].group, i});
    }
    setFixedHeight(estimatedHeight(m_rows));
    rowsChanged();
    // The scroll bar only where the list is cut off; it then shows as the desktop shows it.
    setVerticalScrollBarPolicy(contentHeight() > maximumHeight ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    // The current target may now sit at another entry, or at none, although m_current did not
    // change.
    showCurrent();
    verticalScrollBar()->setValue(0);
}

void SwitcherList::setCurrent(const std::optional<SwitcherRow::Target>& current) {
    if (current == m_current) return;
    m_current = current;
    viewport()->update();
    showCurrent();
}

void SwitcherList::showCurrent() {
    // The typing stays in the search field; the list still tells a screen reader which row is current.
    int current = -1;
    // Stops at the first match; with no current target, or one that is not among the rows, the
    // index stays -1.
    for (int i = 0; m_current && i < m_rows.size() && current < 0; ++i)
        if (m_rows[i].target == *m_current) current = m_entryOfRow[i];
    painted().setFocusRow(current);
    painted().announceSelection(current);
}

QRect SwitcherList::switcherRowRect(int index) const {
    return contentRowRect(m_entryOfRow.value(index, -1));
}

// A group without rows has no header entry and gives an empty rectangle.
QRect SwitcherList::headerRect(SwitcherRow::Group group) const {
    for (int entry = 0; entry < m_entries.size(); ++entry)
        if (m_entries[entry].row < 0 && m_entries[entry].group == group) return contentRowRect(entry);
    return {};
}

QRect SwitcherList::visibleRowRect(int index) const {
    return rowRect(m_entryOfRow.value(index, -1));
}

void SwitcherList::scrollTo(const SwitcherRow::Target& target) {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].target == target) {
            scrollToRow(m_entryOfRow[i]);
            return;
        }
}

int SwitcherList::switcherRowAt(const QPoint& viewportPoint) const {
    const int entry = rowAt(viewportPoint);
    // A header's entry holds -1 as its row, so headers and empty space give the same answer.
    return entry < 0 ? -1 : m_entries[entry].row;
}

// --- the painted rows ---

int SwitcherList::rowCount() const {
    return int(m_entries.size());
}

PaintedRows::Row SwitcherList::row(int index) const {
    const Entry& entry = m_entries[index];
    Row shown;
    if (entry.row < 0) {
        shown.role = QAccessible::Heading;
        shown.focusable = false;
        shown.name = SwitcherRow::groupTitle(entry.group);
        return shown;
    }
    const SwitcherRow& switcherRow = m_rows[entry.row];
    QStringList texts{switcherRow.title};
    if (!switcherRow.detail.isEmpty()) texts.append(switcherRow.detail);
    if (switcherRow.status) texts.append(*switcherRow.status);
    shown.name = texts.join(QStringLiteral(", "));
    // An empty m_current equals no target, so nothing is then selected.
    shown.selected = m_current == switcherRow.target;
    return shown;
}

bool SwitcherList::activateRow(int index) {
    // Headers and indexes out of range both become -1 and are refused.
    const int row = index < 0 || index >= m_entries.size() ? -1 : m_entries[index].row;
    if (row < 0) return false;
    Q_EMIT chosen(m_rows[row].target);
    return true;
}

int SwitcherList::heightOfRow(int index) const {
    return m_entries[index].row < 0 ? headerHeight : SwitcherRowView::height;
}

void SwitcherList::paintBackground(QPainter&, const QRect&) {
    // The card's backdrop shows through.
}

void SwitcherList::paintRow(QPainter& painter, int index, const QRect& rect) {
    const Entry& entry = m_entries[index];
    if (entry.row >= 0) {
        const SwitcherRow& row = m_rows[entry.row];
        SwitcherRowView::paint(&painter, rect, row, m_current && row.target == *m_current, this);
        return;
    }
    painter.setFont(headerFont());
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    // Of the header's height of 30, the lowest 6 stay free and the text rests on that line, close
    // to the rows below it.
    painter.drawText(rect.adjusted(headerInset, 0, -headerInset, -headerBottom),
                     Qt::AlignLeft | Qt::AlignBottom, SwitcherRow::groupTitle(entry.group));
}

// --- the pointer ---

void SwitcherList::mouseMoveEvent(QMouseEvent* event) {
    const int row = switcherRowAt(event->position().toPoint());
    // Moving about inside one row emits nothing, so a selection made by other means is not
    // overwritten at each small move.
    if (row == m_underPointer) return;
    m_underPointer = row;
    // Entering a row selects it; leaving one for a gap or a header keeps what was selected.
    if (row >= 0) Q_EMIT hovered(m_rows[row].target);
}

void SwitcherList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = switcherRowAt(event->position().toPoint());
    if (row >= 0) Q_EMIT chosen(m_rows[row].target);
}

void SwitcherList::leaveEvent(QEvent* event) {
    PaintedListView::leaveEvent(event);
    // Coming back to the same row then counts as entering it and emits hovered again.
    m_underPointer = -1;
}

} // namespace corvask
