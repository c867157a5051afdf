/*
 * Adds keyboard focus, row menus and accessibility objects to a scroll area that paints its own
 * rows, reading counts, rectangles and actions through `PaintedRows`. Event filters on the view
 * and its viewport turn keys and presses into changes of one focused row, which pass through
 * `placeFocus` to be repainted and announced. Row and control objects are made on request and
 * cached by index. After the rows change, `rowsChanged` has to be called, since a cached object
 * may otherwise stand for a different row.
 */
#include "app/ui/painted_list.h"

#include "app/ui/painted_control_accessible.h"
#include "app/ui/painted_list_accessible.h"
#include "app/ui/painted_row_accessible.h"
#include "app/ui/tokens.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace corvask {

namespace {

QHash<const QObject*, PaintedList*>& registry() {
    static QHash<const QObject*, PaintedList*> lists;
    return lists;
}

} // namespace

PaintedList::PaintedList(QAbstractScrollArea* view, PaintedRows& rows, QAccessible::Role role)
    : QObject(view), m_view(view), m_rows(rows), m_role(role) {
    PaintedListAccessible::install();
    registry().insert(view, this);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

PaintedList::~PaintedList() {
    retire();
    deleteRetired();
    // By `parent()`, since the guarded `m_view` is already null when the view's destructor deletes
    // this object as its child.
    registry().remove(parent());
}

void PaintedList::retire() {
    m_retired += m_interfaces.values();
    m_retired += m_controlInterfaces.values();
    m_interfaces.clear();
    m_controlInterfaces.clear();
}

void PaintedList::deleteRetired() {
    // The list is emptied before the first deletion, so ids retired meanwhile collect in a fresh
    // one.
    for (const QAccessible::Id id : std::exchange(m_retired, {}))
        QAccessible::deleteAccessibleInterface(id);
}

PaintedList* PaintedList::of(const QObject* view) {
    return registry().value(view);
}

int PaintedList::focusRow() const {
    return m_focus < m_rows.rowCount() ? m_focus : -1;
}

void PaintedList::setFocusRow(int row) {
    placeFocus(row, true);
}

void PaintedList::markFocusRow(int row) {
    placeFocus(row, false);
}

void PaintedList::placeFocus(int row, bool scroll) {
    if (row < 0 || row >= m_rows.rowCount()) row = -1;
    // Before the check for an unchanged row, so that setting the focused row again still brings it
    // back into view.
    if (row >= 0 && scroll) m_rows.scrollToRow(row);
    if (row == m_focus) return;
    m_focus = row;
    if (m_view) m_view->viewport()->update();
    announceFocus();
}

bool PaintedList::moveFocus(int step) {
    const int count = m_rows.rowCount();
    int row = focusRow();
    // With no focused row the walk starts just outside the list: of 5 rows, a step of 1 tries row
    // 0 first and a step of -1 row 4.
    if (row < 0) row = step > 0 ? -1 : count;
    for (row += step; row >= 0 && row < count; row += step) {
        if (m_rows.row(row).focusable) {
            setFocusRow(row);
            return true;
        }
    }
    return false;
}

void PaintedList::announceFocus() {
    if (!m_view || !m_view->hasFocus() || !QAccessible::isActive()) return;
    const int row = focusRow();
    if (row < 0) return;
    QAccessibleEvent event(rowInterface(row), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void PaintedList::announceSelection(int row) {
    if (!QAccessible::isActive() || row < 0 || row >= m_rows.rowCount()) return;
    QAccessibleEvent event(rowInterface(row), QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

void PaintedList::rowsChanged() {
    // A row's own query can rebuild the rows (a screen reader asking for its children lays them out),
    // so the old interfaces go once that query has returned.
    const bool queued = !m_retired.isEmpty();
    retire();
    // Ids already waiting have a deletion queued, which will take the new ones too; that is why
    // the list is looked at before `retire` fills it.
    if (!queued && !m_retired.isEmpty())
        QMetaObject::invokeMethod(this, &PaintedList::deleteRetired, Qt::QueuedConnection);
    if (m_focus >= m_rows.rowCount()) m_focus = -1;
    if (!m_view || !QAccessible::isActive()) return;
    QAccessibleEvent event(m_view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

QPoint PaintedList::menuPoint(const QContextMenuEvent* event) const {
    const int row = focusRow();
    if (event->reason() != QContextMenuEvent::Keyboard || row < 0) return event->pos();
    return m_rows.rowRect(row).center();
}

QPoint PaintedList::menuGlobalPos(const QContextMenuEvent* event) const {
    const int row = focusRow();
    if (event->reason() != QContextMenuEvent::Keyboard || row < 0 || !m_view) return event->globalPos();
    return m_view->viewport()->mapToGlobal(m_rows.rowRect(row).center());
}

void PaintedList::showMenu(int row) {
    if (!m_view) return;
    setFocusRow(row);
    // Asked again after the move, since an out-of-range row has become -1, and the scrolling may
    // have shifted the rectangle read next.
    const int focused = focusRow();
    if (focused < 0) return;
    const QPoint point = m_rows.rowRect(focused).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, m_view->viewport()->mapTo(m_view, point),
                           m_view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(m_view, &menu);
}

void PaintedList::scrollIntoView(QAbstractScrollArea* view, const QRect& rect) {
    QScrollBar* bar = view->verticalScrollBar();
    // The row's last line of pixels is at bottom(), so it is in sight only below the viewport's height.
    const int end = rect.bottom() + 1;
    // With a viewport 300 high, a rectangle from 290 to 329 has its end at 330 and scrolls down by
    // 30; one with its top at -12 scrolls up by 12.
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (end > view->viewport()->height())
        bar->setValue(bar->value() + end - view->viewport()->height());
}

void PaintedList::paintFocus(QPainter& painter) const {
    const int row = focusRow();
    if (!m_view || !m_view->hasFocus() || row < 0) return;
    const QRect rect = m_rows.rowRect(row).adjusted(2, 1, -2, -1);
    if (!rect.intersects(m_view->viewport()->rect())) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Tokens::color(Color::accent, m_view));
    pen.setWidthF(1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half the pen's 1.5 width on each side keeps the stroke inside the rectangle.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    painter.restore();
}

std::pair<int, int> PaintedList::nearRows() const {
    const int count = m_rows.rowCount();
    if (!m_view || count == 0) return {0, -1};
    const int height = m_view->viewport()->height();
    // Rows lie top to bottom, so the ends of the band are found by halving.
    auto firstBelow = [&](int y) {
        int low = 0, high = count;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (m_rows.rowRect(middle).bottom() < y)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    // The band runs from one viewport height above the view to one below. With 100 rows of 30
    // stacked from 0 and a height of 300, row 20 is the first to end at or past 600, so the pair
    // is 0 and 20; past the last row the end is capped at `count - 1`.
    return {firstBelow(-height), std::min(count, firstBelow(2 * height) + 1) - 1};
}

QAccessibleInterface* PaintedList::rowInterface(int row) {
    // An id that no longer resolves falls through to a new object. Registering hands the object to
    // Qt's accessibility cache, from which `deleteRetired` deletes it by id.
    if (const QAccessible::Id id = m_interfaces.value(row))
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(id)) return known;
    auto* made = new PaintedRowAccessible(this, row);
    m_interfaces.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessibleInterface* PaintedList::controlInterface(int row, int control) {
    // Row in the upper half, control in the lower: row 2, control 1 gives 0x200000001.
    const quint64 key = (quint64(quint32(row)) << 32) | quint32(control);
    if (const QAccessible::Id id = m_controlInterfaces.value(key))
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(id)) return known;
    auto* made = new PaintedControlAccessible(this, row, control);
    m_controlInterfaces.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

bool PaintedList::eventFilter(QObject* watched, QEvent* event) {
    if (m_view && watched == m_view->viewport()) {
        // A click, with either button, puts the keyboard on the row, so the arrows and the menu keys
        // go on from there; in place, since the view reads the press at this very point next.
        if (event->type() == QEvent::MouseButtonPress) {
            const int row = m_rows.rowAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (row >= 0 && m_rows.row(row).focusable) placeFocus(row, false);
        }
        return false;
    }
    if (watched != m_view) return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Menu key reaches the list as a context menu event of its own; Shift+F10 does not.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            showMenu(focusRow());
            return true;
        }
        // Arrows and Enter on the number pad carry the keypad modifier, which must not count as
        // one.
        if (m_walksRows && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                moveFocus(key->key() == Qt::Key_Up ? -1 : 1);
                // Taken even at either end, so the view does not scroll on an arrow that found no
                // row.
                return true;
            }
            const bool press =
                key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
            if (press && focusRow() >= 0) return m_rows.activateRow(focusRow());
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Queued, so the row is announced after the view has handled the event, and not at all if
        // it has lost the focus by then.
        QMetaObject::invokeMethod(this, &PaintedList::announceFocus, Qt::QueuedConnection);
        m_view->viewport()->update();
    } else if (event->type() == QEvent::FocusOut) {
        m_view->viewport()->update();
    }
    return false;
}

} // namespace corvask
