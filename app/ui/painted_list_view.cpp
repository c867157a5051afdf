/*
 * Lays out, scrolls and paints a column of rows, with section headers that stay pinned while their
 * rows pass. Positions are kept as content offsets, either multiplied out for rows of one height
 * or looked up in `m_offsets`, and the scroll value turns them into viewport rectangles, which
 * painting, hit tests and hover share. After a change of rows or sections `rowsChanged` has to
 * run: it takes the new count, rebuilds the table and scroll range, and lets `PaintedList` drop
 * its row objects.
 */
#include "app/ui/painted_list_view.h"

#include "app/ui/tokens.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace corvask {

PaintedListView::PaintedListView(QWidget* parent, QAccessible::Role role) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_painted = std::make_unique<PaintedList>(this, static_cast<PaintedRows&>(*this), role);
}

// `m_painted` goes before the base class deletes its children, and takes itself off that list, so
// it is not deleted twice.
PaintedListView::~PaintedListView() = default;

// --- layout ---

void PaintedListView::rowsChanged() {
    m_count = rowCount();
    // Rows of one height cost no table, unless a header stands between two of them.
    m_tabled = m_uniformHeight == 0 ||
               std::any_of(m_sections.cbegin(), m_sections.cend(), [](const RowSection& section) {
                   return section.firstRow > 0 && section.headerHeight > 0;
               });
    std::vector<int> heights;
    if (m_tabled) {
        heights.reserve(size_t(m_count));
        for (int row = 0; row < m_count; ++row)
            heights.push_back(heightOfRow(row) + m_spacing + headerAbove(row));
    }
    m_offsets.reset(heights);
    // After the offsets, since a smaller range can move the scroll value, which makes
    // `scrollContentsBy` look up the hovered row at once.
    updateScrollRange();
    m_painted->rowsChanged();
    // The rows change under a still pointer (a reload, a filter): the row now under it is hovered.
    m_hovered = m_pointer ? rowAt(*m_pointer) : -1;
    markForPaint(viewport()->rect());
}

void PaintedListView::rowsAppended() {
    // The old count marks where the new rows begin; offsets of earlier rows are kept, so those
    // must not have changed.
    const int first = m_count;
    m_count = rowCount();
    if (m_tabled)
        for (int row = first; row < m_count; ++row)
            m_offsets.append(heightOfRow(row) + m_spacing + headerAbove(row));
    updateScrollRange();
    m_painted->rowsChanged();
    markForPaint(viewport()->rect());
}

void PaintedListView::setRowHeight(int row, int height, int keptRow) {
    if (!m_tabled || row < 0 || row >= m_count) return;
    const bool keeps = keptRow >= 0 && keptRow < m_count;
    // Read before the height changes. If the kept row is at 200 with the scroll at 150, its top
    // shows at 50; when a row above grows by 30 it moves to 230, and the scroll is set to 180 to
    // show it at 50 again.
    const int keptTop = keeps ? rowRect(keptRow).top() : 0;
    m_offsets.setHeight(row, height + m_spacing + headerAbove(row));
    // The rows in view did not move on screen, so the scroll is no reason to paint or hover anew.
    const QSignalBlocker block(verticalScrollBar());
    updateScrollRange();
    if (keeps) verticalScrollBar()->setValue(contentRowRect(keptRow).top() - keptTop);
}

int PaintedListView::heightOfRow(int) const {
    return m_uniformHeight;
}

void PaintedListView::setUniformRowHeight(int height) {
    m_uniformHeight = height;
    rowsChanged();
}

void PaintedListView::setContentMargins(const QMargins& margins) {
    m_margins = margins;
    updateScrollRange();
    markForPaint(viewport()->rect());
}

void PaintedListView::setSections(std::vector<RowSection> sections) {
    // Must be sorted by `firstRow`, as lookups go by halving, and followed by `rowsChanged`, as
    // the table holds the header heights.
    m_sections = std::move(sections);
}

void PaintedListView::setRowSpacing(int spacing) {
    m_spacing = spacing;
    rowsChanged();
}

void PaintedListView::setScrollStep(int step) {
    verticalScrollBar()->setSingleStep(step);
}

int PaintedListView::offsetOf(int row) const {
    // `row` may be `m_count`, which gives the end of the last row for `contentHeight`.
    if (!m_tabled) return row * (m_uniformHeight + m_spacing);
    return int(m_offsets.offset(row));
}

int PaintedListView::rowHeightOf(int row) const {
    if (!m_tabled) return m_uniformHeight;
    // A table entry spans header, row and spacing: 24 + 40 + 4 is stored as 68, and 40 comes back
    // here.
    return m_offsets.height(row) - m_spacing - headerAbove(row);
}

int PaintedListView::rowAtOffset(int offset) const {
    // The division can give a row past the end, and a gap counts to the row before it, so callers
    // clamp the result or check it against the count or the row's rectangle.
    if (!m_tabled) return offset / (m_uniformHeight + m_spacing);
    return offset >= m_offsets.total() ? m_count : m_offsets.rowAt(offset);
}

int PaintedListView::nearestRowAt(int offset) const {
    if (m_count == 0) return -1;
    return std::clamp(rowAtOffset(std::max(0, offset)), 0, m_count - 1);
}

int PaintedListView::headerAbove(int row) const {
    // Headers above row 0 are counted in `rowsTop` instead. Sections that start at the same row
    // add up: two headers of 24 before row 5 make 48.
    if (row <= 0 || m_sections.empty()) return 0;
    auto section =
        std::lower_bound(m_sections.cbegin(), m_sections.cend(), row,
                         [](const RowSection& section, int row) { return section.firstRow < row; });
    int height = 0;
    for (; section != m_sections.cend() && section->firstRow == row; ++section)
        height += section->headerHeight;
    return height;
}

int PaintedListView::rowsTop() const {
    int top = m_margins.top();
    for (const RowSection& section : m_sections) {
        if (section.firstRow > 0) break;
        top += section.headerHeight;
    }
    return top;
}

int PaintedListView::sectionOf(int row) const {
    // The last section starting at or before the row, or -1 if the row comes before the first.
    const auto after =
        std::upper_bound(m_sections.cbegin(), m_sections.cend(), row,
                         [](int row, const RowSection& section) { return row < section.firstRow; });
    return int(after - m_sections.cbegin()) - 1;
}

int PaintedListView::contentHeight() const {
    return rowsTop() + offsetOf(m_count) + m_margins.bottom();
}

void PaintedListView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

// --- geometry ---

QRect PaintedListView::contentRowRect(int row) const {
    if (row < 0 || row >= m_count) return {};
    return QRect(m_margins.left(), rowsTop() + offsetOf(row) + headerAbove(row),
                 viewport()->width() - m_margins.left() - m_margins.right(), rowHeightOf(row));
}

QRect PaintedListView::rowRect(int row) const {
    return contentRowRect(row).translated(0, -verticalScrollBar()->value());
}

int PaintedListView::rowAt(const QPoint& viewportPoint) const {
    const int y = viewportPoint.y() + verticalScrollBar()->value() - rowsTop();
    if (y < 0) return -1;
    // A pinned header covers the rows passing beneath it.
    for (int section = 0; section < int(m_sections.size()); ++section)
        if (sectionHeaderRect(section).contains(viewportPoint)) return -1;
    const int row = rowAtOffset(y);
    // Past the last row, in a gap between two or beside one in the margins.
    return rowRect(row).contains(viewportPoint) ? row : -1;
}

void PaintedListView::scrollToRow(int row) {
    QRect rect = rowRect(row);
    // Its section's header, pinned, covers the top of the viewport.
    const int section = sectionOf(row);
    // A row at 10 under a header of 24 counts as starting at -14, so the view scrolls up by 14 and
    // the row lands at 24, just below the header.
    if (section >= 0 && !rect.isEmpty()) rect.setTop(rect.top() - m_sections[size_t(section)].headerHeight);
    PaintedList::scrollIntoView(this, rect);
}

QRect PaintedListView::sectionHeaderRect(int section) const {
    if (section < 0 || section >= int(m_sections.size())) return {};
    const RowSection& placed = m_sections[size_t(section)];
    if (placed.headerHeight == 0) return {};
    const int first = std::min(placed.firstRow, m_count);
    const int end = section + 1 < int(m_sections.size())
                        ? std::min(m_sections[size_t(section) + 1].firstRow, m_count)
                        : m_count;
    const int top = rowsTop() + offsetOf(first) + headerAbove(first);
    const int bottom = end > first ? contentRowRect(end - 1).bottom() + 1 : top;
    const int scroll = verticalScrollBar()->value();
    // The header sits above its first row, stops at the viewport's top, and is pushed out by the
    // section's end. With a header of 24 and rows from 100 to 400, scroll 50 puts it at 26, scroll
    // 200 at 0 and scroll 390 at -14.
    const int pinned =
        std::min(std::max(top - placed.headerHeight - scroll, 0), bottom - scroll - placed.headerHeight);
    return QRect(m_margins.left(), pinned, viewport()->width() - m_margins.left() - m_margins.right(),
                 placed.headerHeight);
}

// --- hover ---

void PaintedListView::setHovered(int row) {
    if (row == m_hovered) return;
    // For -1 the rectangle is empty and marks nothing.
    markForPaint(rowRect(m_hovered));
    m_hovered = row;
    markForPaint(rowRect(m_hovered));
}

void PaintedListView::hoverPointer() {
    setHovered(m_pointer ? rowAt(*m_pointer) : -1);
}

// --- painting and events ---

void PaintedListView::markForPaint(const QRect& area) {
    viewport()->update(area);
}

void PaintedListView::paintSectionHeader(QPainter&, int, const QRect&) {}

void PaintedListView::paintBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, Tokens::color(Color::canvas, this));
}

void PaintedListView::paintRows(QPainter& painter, const QRegion& area) {
    const QRect bounds = area.boundingRect();
    const int top = bounds.top() + verticalScrollBar()->value() - rowsTop();
    for (int row = std::max(0, rowAtOffset(std::max(0, top))); row < m_count; ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > bounds.bottom()) break;
        if (area.intersects(rect)) paintRow(painter, row, rect);
    }
    // Headers come after the rows, so a pinned one covers those beneath it.
    for (int section = 0; section < int(m_sections.size()); ++section) {
        const QRect rect = sectionHeaderRect(section);
        if (!rect.isEmpty() && area.intersects(rect)) paintSectionHeader(painter, section, rect);
    }
}

void PaintedListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintBackground(painter, event->rect());
    paintRows(painter, event->region());
    m_painted->paintFocus(painter);
}

void PaintedListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void PaintedListView::scrollContentsBy(int, int) {
    // The whole viewport, since pinned headers stay in place while the rows move.
    markForPaint(viewport()->rect());
    hoverPointer();
}

bool PaintedListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
        hoverPointer();
    } else if (event->type() == QEvent::Leave) {
        // Forgotten, so a later scroll or reload does not hover a row with the pointer elsewhere.
        m_pointer.reset();
        hoverPointer();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace corvask
