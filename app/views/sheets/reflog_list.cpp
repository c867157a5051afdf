/*
 * Shows reflog entries as painted rows and turns clicks on their action titles into signals.
 * ReflogRow supplies the height, the drawing and the hit areas; this class holds the entries and
 * decides which row is meant. Mouse releases and screen reader presses both end in press(), which
 * checks the index and whether a reset is allowed.
 */
#include "app/views/sheets/reflog_list.h"

#include "app/ui/tokens.h"
#include "kit/history/relative_time.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace corvask {

namespace {

constexpr int hintWidth = 400;
// The order is shared: rowControls() lists the buttons in it and pressControl() takes its number
// as an index into it.
constexpr ReflogRow::Part rowActions[] = {ReflogRow::Part::newBranch, ReflogRow::Part::resetHere};

QString age(const ReflogEntry& entry) {
    return RelativeTime::string(entry.date, QDateTime::currentDateTime(), QLocale());
}

} // namespace

ReflogList::ReflogList(QWidget* parent) : PaintedListView(parent) {
    setObjectName(QStringLiteral("reflogList"));
    // Always shown, so the rows keep their width whatever the number of entries; sizeHint() adds
    // the bar's width for it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformRowHeight(ReflogRow::height(this));
    // The ages move on.
    auto* ticking = new QTimer(this);
    ticking->setInterval(60 * 1000);
    // Ages are worked out while painting, so a repaint each minute is enough to bring them up to
    // date.
    connect(ticking, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    ticking->start();
}

// The list is replaced before rowsChanged(), so that rowCount() and row() already answer for the
// new entries. The hover is cleared because its index may now mean another entry or none.
void ReflogList::setEntries(QList<ReflogEntry> entries) {
    m_entries = std::move(entries);
    rowsChanged();
    setHovered(-1);
}

void ReflogList::setCanReset(bool canReset) {
    if (m_canReset == canReset) return;
    m_canReset = canReset;
    viewport()->update();
}

QSize ReflogList::sizeHint() const {
    return {hintWidth + verticalScrollBar()->sizeHint().width(), contentHeight()};
}

int ReflogList::rowCount() const {
    return int(m_entries.size());
}

PaintedRows::Row ReflogList::row(int index) const {
    const ReflogEntry& entry = m_entries.at(index);
    // An entry without a message is read as action and age alone, with no empty part between
    // commas.
    QStringList parts{entry.action};
    if (!entry.message.isEmpty()) parts.append(entry.message);
    parts.append(age(entry));
    Row row;
    row.name = parts.join(QStringLiteral(", "));
    row.description = ReflogRow::shortHash(entry) + QStringLiteral(", ") + entry.selector;
    return row;
}

bool ReflogList::activateRow(int) {
    return false;
}

// The 6 must equal the vertical padding in ReflogRow::paint(), or the clickable areas shift from
// the drawn titles. A row 30 high gives a box 18 high, starting 6 down.
QRect ReflogList::actionsBox(const QRect& rowRect) {
    return rowRect.adjusted(0, 6, 0, -6);
}

QList<PaintedRows::Control> ReflogList::rowControls(int index) const {
    const QRect box = actionsBox(rowRect(index));
    QList<Control> controls;
    for (const ReflogRow::Part part : rowActions)
        controls.append({QAccessible::Button, ReflogRow::title(part), QString(),
                         ReflogRow::actionRect(box, part, this), std::nullopt});
    return controls;
}

void ReflogList::pressControl(int index, int control) {
    if (control >= 0 && control < int(std::size(rowActions))) press(index, rowActions[control]);
}

// The signals carry a reference into m_entries, which holds until setEntries() replaces the list.
// A press that hit no title arrives as `none` and does nothing.
void ReflogList::press(int index, ReflogRow::Part part) {
    if (index < 0 || index >= m_entries.size()) return;
    switch (part) {
    case ReflogRow::Part::newBranch:
        Q_EMIT newBranch(m_entries[index]);
        break;
    case ReflogRow::Part::resetHere:
        if (m_canReset) Q_EMIT resetHere(m_entries[index]);
        break;
    case ReflogRow::Part::none:
        break;
    }
}

void ReflogList::paintRow(QPainter& painter, int index, const QRect& rect) {
    ReflogRow::paint(painter, rect, m_entries[index], index == hovered(), m_canReset, this);
    // bottom() is the last pixel line inside the row, so the hairline does not spill into the next
    // one.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                     Tokens::color(Color::hairline, this));
}

bool ReflogList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return PaintedListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    if (row >= 0)
        QToolTip::showText(help->globalPos(), m_entries[row].selector, viewport(), rowRect(row));
    else
        QToolTip::hideText();
    // Handled here in both cases, so the base class does not see tooltip events.
    return true;
}

void ReflogList::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

// Accepted without calling the base class; a row acts on release instead.
void ReflogList::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ReflogList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || event->button() != Qt::LeftButton) return;
    // Marks the row as hovered first, as its actions are drawn only then.
    setHovered(row);
    press(row, ReflogRow::hit(actionsBox(rowRect(row)), point, this));
}

void ReflogList::changeEvent(QEvent* event) {
    PaintedListView::changeEvent(event);
    // The row height comes from font metrics and has to be measured again.
    if (event->type() == QEvent::FontChange) setUniformRowHeight(ReflogRow::height(this));
}

} // namespace corvask
