/*
 * Presents a painted view as a widget whose children are numbered in two runs: first the listed
 * rows that `nearRows` finds, then the shown widgets inside the viewport. Both runs are rebuilt on
 * each query by index, so an index holds until the rows, the scroll position or the widgets
 * change. Row objects come from the cache of `PaintedList`, while a factory makes the object for
 * the view itself.
 */
#include "app/ui/painted_list_accessible.h"

#include "app/ui/painted_list.h"
#include "app/ui/painted_row_accessible.h"

#include <QAbstractScrollArea>

namespace corvask {

namespace {

QAccessibleInterface* make(const QString&, QObject* object) {
    PaintedList* list = PaintedList::of(object);
    // Null for an object without a painted list lets Qt go on to its other factories.
    return list ? new PaintedListAccessible(list) : nullptr;
}

} // namespace

PaintedListAccessible::PaintedListAccessible(PaintedList* list)
    : QAccessibleWidget(list->view(), list->role()), m_list(list) {}

void PaintedListAccessible::install() {
    // The static's initialiser runs once, however many lists call this.
    static const bool installed = [] {
        QAccessible::installFactory(make);
        return true;
    }();
    Q_UNUSED(installed);
}

QList<int> PaintedListAccessible::listedRows() const {
    QList<int> rows;
    if (!m_list) return rows;
    const auto [first, last] = m_list->nearRows();
    for (int row = first; row <= last; ++row)
        if (m_list->rows().row(row).listed) rows.append(row);
    return rows;
}

// The widgets placed over the rows (a filter field, a note editor) follow them.
QList<QAccessibleInterface*> PaintedListAccessible::widgetChildren() const {
    QList<QAccessibleInterface*> children;
    if (!m_list || !m_list->view()) return children;
    for (QObject* object : m_list->view()->viewport()->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || widget->isHidden()) continue;
        if (QAccessibleInterface* child = QAccessible::queryAccessibleInterface(widget))
            children.append(child);
    }
    return children;
}

int PaintedListAccessible::childCount() const {
    return int(listedRows().size() + widgetChildren().size());
}

QAccessibleInterface* PaintedListAccessible::child(int index) const {
    if (index < 0 || !m_list) return nullptr;
    const QList<int> rows = listedRows();
    if (index < rows.size()) return m_list->rowInterface(rows[index]);
    const QList<QAccessibleInterface*> widgets = widgetChildren();
    // With 12 listed rows, index 13 becomes widget 1.
    index -= int(rows.size());
    return index < widgets.size() ? widgets[index] : nullptr;
}

int PaintedListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !m_list) return -1;
    const QList<int> rows = listedRows();
    // Rows are compared by address, which works because `rowInterface` returns the cached object
    // for a row; children with a QObject are looked up among the widgets.
    if (child->object() == nullptr) {
        for (int index = 0; index < rows.size(); ++index)
            if (m_list->rowInterface(rows[index]) == child) return index;
        return -1;
    }
    const int widget = int(widgetChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    return widget < 0 ? -1 : int(rows.size()) + widget;
}

QAccessibleInterface* PaintedListAccessible::childAt(int x, int y) const {
    if (!m_list || !m_list->view()) return nullptr;
    // Widgets lie over the rows, so they are tried first.
    for (QAccessibleInterface* widget : widgetChildren())
        if (widget->rect().contains(x, y)) return widget;
    const QPoint point = m_list->view()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = m_list->rows().rowAt(point);
    return row >= 0 && m_list->rows().row(row).listed ? m_list->rowInterface(row) : nullptr;
}

QAccessibleInterface* PaintedListAccessible::focusChild() const {
    // With no focused row the base class answers, from the widgets' own focus.
    if (!m_list || m_list->focusRow() < 0) return QAccessibleWidget::focusChild();
    return m_list->rowInterface(m_list->focusRow());
}

QAccessible::State PaintedListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    return state;
}

} // namespace corvask
