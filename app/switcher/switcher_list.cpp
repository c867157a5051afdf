#include "app/switcher/switcher_list.h"

#include "app/switcher/switcher_row_view.h"
#include "app/ui/font.h"
#include "app/ui/painted_list.h"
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

SwitcherList::SwitcherList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("switcherList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    m_painted = std::make_unique<PaintedList>(this, m_accessRows);
}

SwitcherList::~SwitcherList() = default;

QList<SwitcherRow::Group> SwitcherList::presentGroups(const QList<SwitcherRow>& rows) {
    QList<SwitcherRow::Group> groups;
    for (SwitcherRow::Group group : SwitcherRow::allGroups)
        if (std::any_of(rows.begin(), rows.end(),
                        [group](const SwitcherRow& row) { return row.group == group; }))
            groups.append(group);
    return groups;
}

int SwitcherList::estimatedHeight(const QList<SwitcherRow>& rows) {
    const int estimate = SwitcherRowView::height * int(rows.size()) +
                         headerHeight * int(presentGroups(rows).size()) + 2 * padding;
    return qMin(estimate, maximumHeight);
}

void SwitcherList::setRows(const QList<SwitcherRow>& rows) {
    if (rows == m_rows) return;
    m_rows = rows;
    m_underPointer = -1;
    m_rowTops.clear();
    m_headers.clear();
    int y = padding;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == 0 || m_rows[i].group != m_rows[i - 1].group) {
            m_headers.append({m_rows[i].group, y});
            y += headerHeight;
        }
        m_rowTops.append(y);
        y += SwitcherRowView::height;
    }
    m_contentHeight = y + padding;
    const int height = estimatedHeight(m_rows);
    setFixedHeight(height);
    // The scroll bar only where the list is cut off; it then shows as the desktop shows it.
    setVerticalScrollBarPolicy(m_contentHeight > maximumHeight ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    relayout();
    m_painted->rowsChanged();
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
    for (int i = 0; m_current && i < m_rows.size() && current < 0; ++i)
        if (m_rows[i].target == *m_current) current = m_accessRows.indexOfRow(i);
    m_painted->setFocusRow(current);
    m_painted->announceSelection(current);
}

QRect SwitcherList::rowRect(int index) const {
    return QRect(padding, m_rowTops.value(index), viewport()->width() - 2 * padding, SwitcherRowView::height);
}

QRect SwitcherList::headerRect(SwitcherRow::Group group) const {
    for (const auto& [each, top] : m_headers)
        if (each == group) return QRect(padding, top, viewport()->width() - 2 * padding, headerHeight);
    return {};
}

QRect SwitcherList::visibleRowRect(int index) const {
    return rowRect(index).translated(0, -verticalScrollBar()->value());
}

QRect SwitcherList::visibleHeaderRect(SwitcherRow::Group group) const {
    return headerRect(group).translated(0, -verticalScrollBar()->value());
}

void SwitcherList::scrollTo(const SwitcherRow::Target& target) {
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const SwitcherRow& row) { return row.target == target; });
    if (found == m_rows.end()) return;
    const QRect row = rowRect(int(found - m_rows.begin()));
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value(), visible = viewport()->height();
    if (row.top() < top)
        bar->setValue(row.top());
    else if (row.bottom() + 1 > top + visible)
        bar->setValue(row.bottom() + 1 - visible);
}

void SwitcherList::relayout() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, m_contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(SwitcherRowView::height);
    viewport()->update();
}

int SwitcherList::rowAt(const QPoint& point) const {
    const int y = point.y() + verticalScrollBar()->value();
    if (point.x() < padding || point.x() >= viewport()->width() - padding) return -1;
    for (int i = 0; i < m_rowTops.size(); ++i)
        if (y >= m_rowTops[i] && y < m_rowTops[i] + SwitcherRowView::height) return i;
    return -1;
}

void SwitcherList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int scroll = verticalScrollBar()->value();
    const int bottom = scroll + viewport()->height();
    painter.translate(0, -scroll);
    painter.setFont(headerFont());
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    for (const auto& [group, top] : m_headers) {
        if (top > bottom || top + headerHeight < scroll) continue;
        const QRect box = QRect(padding, top, viewport()->width() - 2 * padding, headerHeight)
                              .adjusted(headerInset, 0, -headerInset, -headerBottom);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom, SwitcherRow::groupTitle(group));
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRect row = rowRect(i);
        if (row.top() > bottom) break;
        if (row.bottom() < scroll) continue;
        SwitcherRowView::paint(&painter, row, m_rows[i], m_current && m_rows[i].target == *m_current, this);
    }
}

void SwitcherList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void SwitcherList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row == m_underPointer) return;
    m_underPointer = row;
    // Entering a row selects it; leaving one for a gap or a header keeps what was selected.
    if (row >= 0) Q_EMIT hovered(m_rows[row].target);
}

void SwitcherList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0) Q_EMIT chosen(m_rows[row].target);
}

void SwitcherList::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    m_underPointer = -1;
}

} // namespace corvask
