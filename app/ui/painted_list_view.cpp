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

PaintedListView::~PaintedListView() = default;

// --- layout ---

void PaintedListView::rowsChanged() {
    m_count = rowCount();
    std::vector<int> heights;
    if (m_uniformHeight == 0) {
        heights.reserve(size_t(m_count));
        for (int row = 0; row < m_count; ++row)
            heights.push_back(heightOfRow(row) + m_spacing);
    }
    m_offsets.reset(heights);
    updateScrollRange();
    m_painted->rowsChanged();
    // The rows change under a still pointer (a reload, a filter): the row now under it is hovered.
    m_hovered = m_pointer ? rowAt(*m_pointer) : -1;
    markForPaint(viewport()->rect());
}

void PaintedListView::rowsAppended() {
    const int first = m_count;
    m_count = rowCount();
    if (m_uniformHeight == 0)
        for (int row = first; row < m_count; ++row)
            m_offsets.append(heightOfRow(row) + m_spacing);
    updateScrollRange();
    m_painted->rowsChanged();
    markForPaint(viewport()->rect());
}

void PaintedListView::setRowHeight(int row, int height, int keptRow) {
    if (m_uniformHeight > 0 || row < 0 || row >= m_count) return;
    const bool keeps = keptRow >= 0 && keptRow < m_count;
    const int keptTop = keeps ? rowRect(keptRow).top() : 0;
    m_offsets.setHeight(row, height + m_spacing);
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

void PaintedListView::setRowSpacing(int spacing) {
    m_spacing = spacing;
    rowsChanged();
}

void PaintedListView::setScrollStep(int step) {
    verticalScrollBar()->setSingleStep(step);
}

int PaintedListView::offsetOf(int row) const {
    if (m_uniformHeight > 0) return row * (m_uniformHeight + m_spacing);
    return int(m_offsets.offset(row));
}

int PaintedListView::rowHeightOf(int row) const {
    if (m_uniformHeight > 0) return m_uniformHeight;
    return m_offsets.height(row) - m_spacing;
}

int PaintedListView::rowAtOffset(int offset) const {
    if (m_uniformHeight > 0) return offset / (m_uniformHeight + m_spacing);
    return offset >= m_offsets.total() ? m_count : m_offsets.rowAt(offset);
}

int PaintedListView::nearestRowAt(int offset) const {
    if (m_count == 0) return -1;
    return std::clamp(rowAtOffset(std::max(0, offset)), 0, m_count - 1);
}

int PaintedListView::contentHeight() const {
    return m_margins.top() + offsetOf(m_count) + m_margins.bottom();
}

void PaintedListView::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

// --- geometry ---

QRect PaintedListView::contentRowRect(int row) const {
    if (row < 0 || row >= m_count) return {};
    return QRect(m_margins.left(), m_margins.top() + offsetOf(row),
                 viewport()->width() - m_margins.left() - m_margins.right(), rowHeightOf(row));
}

QRect PaintedListView::rowRect(int row) const {
    return contentRowRect(row).translated(0, -verticalScrollBar()->value());
}

int PaintedListView::rowAt(const QPoint& viewportPoint) const {
    const int y = viewportPoint.y() + verticalScrollBar()->value() - m_margins.top();
    if (y < 0) return -1;
    const int row = rowAtOffset(y);
    // Past the last row, in a gap between two or beside one in the margins.
    return rowRect(row).contains(viewportPoint) ? row : -1;
}

void PaintedListView::scrollToRow(int row) {
    PaintedList::scrollIntoView(this, rowRect(row));
}

// --- hover ---

void PaintedListView::setHovered(int row) {
    if (row == m_hovered) return;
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

void PaintedListView::paintBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, Tokens::color(Color::canvas, this));
}

void PaintedListView::paintRows(QPainter& painter, const QRegion& area) {
    const QRect bounds = area.boundingRect();
    const int top = bounds.top() + verticalScrollBar()->value() - m_margins.top();
    for (int row = std::max(0, rowAtOffset(std::max(0, top))); row < m_count; ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > bounds.bottom()) break;
        if (area.intersects(rect)) paintRow(painter, row, rect);
    }
    m_painted->paintFocus(painter);
}

void PaintedListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintBackground(painter, event->rect());
    paintRows(painter, event->region());
}

void PaintedListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void PaintedListView::scrollContentsBy(int, int) {
    markForPaint(viewport()->rect());
    hoverPointer();
}

bool PaintedListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
        hoverPointer();
    } else if (event->type() == QEvent::Leave) {
        m_pointer.reset();
        hoverPointer();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace corvask
