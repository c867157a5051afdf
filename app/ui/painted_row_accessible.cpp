/*
 * Answers the accessibility bus for one row, holding just a guarded pointer to the list and the
 * row's index and reading the rest from the list on each call. The row's text, role and states
 * come from `PaintedRows`, the interfaces of its controls from the `PaintedList`. An invalid row
 * gives empty answers, since the row's data is read after `isValid()` has passed. Actions run the
 * other way, from the bus into the list's focus, activation and menu.
 */
#include "app/ui/painted_row_accessible.h"

#include "app/ui/painted_list.h"

#include <QAbstractScrollArea>
#include <QWindow>

namespace corvask {

PaintedRowAccessible::PaintedRowAccessible(PaintedList* list, int row) : m_list(list), m_row(row) {}

// The index is not moved when rows come or go: with 5 rows, index 4 is valid whatever that row now
// shows, and index 5 is not.
bool PaintedRowAccessible::isValid() const {
    return m_list && m_list->view() && m_row < m_list->rows().rowCount();
}

QObject* PaintedRowAccessible::object() const {
    return nullptr;
}

QWindow* PaintedRowAccessible::window() const {
    return isValid() ? m_list->view()->window()->windowHandle() : nullptr;
}

// Needs the list but not a valid row, so a row past the end still leads to its view.
QAccessibleInterface* PaintedRowAccessible::parent() const {
    return m_list ? QAccessible::queryAccessibleInterface(m_list->view()) : nullptr;
}

QAccessibleInterface* PaintedRowAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_list->controlInterface(m_row, index);
}

// Zero for an invalid row, which makes `child()` refuse the index and `indexOfChild()` skip its
// loop.
int PaintedRowAccessible::childCount() const {
    return isValid() ? int(m_list->rows().rowControls(m_row).size()) : 0;
}

int PaintedRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int count = childCount();
    // Compares pointers, so a child is found when `controlInterface()` gives the same interface
    // for the same row and index.
    for (int index = 0; index < count; ++index)
        if (m_list->controlInterface(m_row, index) == child) return index;
    return -1;
}

QAccessibleInterface* PaintedRowAccessible::childAt(int x, int y) const {
    if (!isValid()) return nullptr;
    // The bus asks in screen coordinates, while the controls' rects are in the viewport's.
    const QPoint point = m_list->view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QList<PaintedRows::Control> controls = m_list->rows().rowControls(m_row);
    for (int index = 0; index < controls.size(); ++index)
        if (controls[index].rect.contains(point)) return m_list->controlInterface(m_row, index);
    return nullptr;
}

QString PaintedRowAccessible::text(QAccessible::Text type) const {
    if (!isValid()) return {};
    switch (type) {
    case QAccessible::Name:
        return m_list->rows().row(m_row).name;
    case QAccessible::Description:
        return m_list->rows().row(m_row).description;
    default:
        return {};
    }
}

QRect PaintedRowAccessible::rect() const {
    if (!isValid()) return {};
    QWidget* viewport = m_list->view()->viewport();
    const QRect rect = m_list->rows().rowRect(m_row);
    return QRect(viewport->mapToGlobal(rect.topLeft()), rect.size());
}

QAccessible::Role PaintedRowAccessible::role() const {
    return isValid() ? m_list->rows().row(m_row).role : QAccessible::NoRole;
}

QAccessible::State PaintedRowAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const PaintedRows::Row row = m_list->rows().row(m_row);
    QWidget* viewport = m_list->view()->viewport();
    state.selectable = true;
    state.selected = row.selected;
    state.focusable = row.focusable;
    // The view holds the real keyboard focus and the list remembers the row, so both must agree
    // before the row counts as focused.
    state.focused = row.focusable && m_list->focusRow() == m_row && m_list->view()->hasFocus();
    // A row that does not fold has no value here and is neither expanded nor collapsed; a value of
    // false makes it expandable and collapsed.
    state.expandable = row.expanded.has_value();
    state.expanded = row.expanded.value_or(false);
    state.collapsed = row.expanded.has_value() && !*row.expanded;
    // Both rects are in viewport coordinates, and a row partly in sight counts as in view.
    const bool inView = viewport->isVisible() && viewport->rect().intersects(m_list->rows().rowRect(m_row));
    state.invisible = !inView;
    state.offscreen = !inView;
    return state;
}

void* PaintedRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast has to come before the pointer becomes `void*`: the action base lies at another
    // address than the first base.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PaintedRowAccessible::actionNames() const {
    if (!isValid()) return {};
    QStringList names{pressAction(), showMenuAction()};
    if (m_list->rows().row(m_row).focusable) names.append(setFocusAction());
    return names;
}

void PaintedRowAccessible::doAction(const QString& actionName) {
    if (!isValid()) return;
    if (actionName == pressAction()) {
        // The focus moves first, so `activateRow()` runs with the list's focus row already set.
        m_list->setFocusRow(m_row);
        m_list->rows().activateRow(m_row);
    } else if (actionName == showMenuAction()) {
        m_list->showMenu(m_row);
    } else if (actionName == setFocusAction()) {
        m_list->view()->setFocus(Qt::OtherFocusReason);
        m_list->setFocusRow(m_row);
    }
}

QStringList PaintedRowAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) return {QStringLiteral("Return")};
    if (actionName == showMenuAction()) return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
    return {};
}

} // namespace corvask
