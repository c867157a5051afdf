/*
 * Answers accessibility queries about one control on a row, known here by its row and control
 * index alone. Name, place, role and checked state are read from the list's rows at each query, so
 * they follow the rows as they change. These answers go through `isValid` first, and a press
 * returns to the same rows through `pressControl`.
 */
#include "app/ui/painted_control_accessible.h"

#include "app/ui/painted_list.h"

#include <QAbstractScrollArea>
#include <QWindow>

namespace corvask {

PaintedControlAccessible::PaintedControlAccessible(PaintedList* list, int row, int control)
    : m_list(list), m_row(row), m_control(control) {}

// Checked in this order: the guarded pointer turns null when the list is destroyed, and the row
// must be in range before its controls are asked for.
bool PaintedControlAccessible::isValid() const {
    return m_list && m_list->view() && m_row < m_list->rows().rowCount() &&
           m_control < m_list->rows().rowControls(m_row).size();
}

QWindow* PaintedControlAccessible::window() const {
    return isValid() ? m_list->view()->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PaintedControlAccessible::parent() const {
    return m_list ? m_list->rowInterface(m_row) : nullptr;
}

QString PaintedControlAccessible::text(QAccessible::Text type) const {
    if (!isValid()) return {};
    const PaintedRows::Control control = m_list->rows().rowControls(m_row)[m_control];
    if (type == QAccessible::Name) return control.name;
    if (type == QAccessible::Description) return control.description;
    return {};
}

QRect PaintedControlAccessible::rect() const {
    if (!isValid()) return {};
    const QRect rect = m_list->rows().rowControls(m_row)[m_control].rect;
    return QRect(m_list->view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QAccessible::Role PaintedControlAccessible::role() const {
    return isValid() ? m_list->rows().rowControls(m_row)[m_control].role : QAccessible::NoRole;
}

QAccessible::State PaintedControlAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const PaintedRows::Control control = m_list->rows().rowControls(m_row)[m_control];
    // Having a checked value at all makes the control checkable; one that holds false is checkable
    // and unchecked.
    state.checkable = control.checked.has_value();
    state.checked = control.checked.value_or(false);
    QWidget* viewport = m_list->view()->viewport();
    const bool inView = viewport->isVisible() && viewport->rect().intersects(control.rect);
    state.invisible = !inView;
    state.offscreen = !inView;
    return state;
}

void* PaintedControlAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PaintedControlAccessible::actionNames() const {
    if (!isValid()) return {};
    return {role() == QAccessible::CheckBox ? toggleAction() : pressAction()};
}

void PaintedControlAccessible::doAction(const QString& actionName) {
    // Either name presses the control whatever its role, though `actionNames` offers just the one
    // that fits.
    if (isValid() && (actionName == pressAction() || actionName == toggleAction()))
        m_list->rows().pressControl(m_row, m_control);
}

} // namespace corvask
