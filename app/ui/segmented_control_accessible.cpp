/*
 * Presents a segmented control to assistive technology as a tab list with one tab per segment.
 * `install` hands `make` to Qt, which calls it when an interface for an object is wanted. The tab
 * list creates its tabs on request, registers them with QAccessible and keeps their ids in
 * `m_segments`, where position equals segment index. A tab stores just the control and its index,
 * so text, rectangle and state are read from the control at the time of the query, and a press
 * goes back through the control's `click`.
 */
#include "app/ui/segmented_control_accessible.h"

#include "app/ui/segmented_control.h"

#include <QPointer>
#include <QWindow>

namespace corvask {

namespace {

// Null for an object of another type lets Qt go on to its other factories.
QAccessibleInterface* make(const QString&, QObject* object) {
    auto* control = qobject_cast<SegmentedControl*>(object);
    return control ? new SegmentedControlAccessible(control) : nullptr;
}

// One segment: a tab named by its text.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    SegmentAccessible(SegmentedControl* control, int index) : m_control(control), m_index(index) {}

    // The QPointer clears when the control is destroyed, so a tab that outlives it turns invalid
    // instead of reaching through a dangling pointer. The methods below that read the control's
    // state check this first.
    bool isValid() const override { return m_control && m_index < m_control->segments().size(); }
    // A segment has no QObject of its own, so its interface cannot be looked up by object; `child`
    // of the tab list registers it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? m_control->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_control); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        return isValid() && type == QAccessible::Name ? m_control->segments()[m_index] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // `segmentRect` is in the control's coordinates, while accessibility clients expect screen
        // coordinates.
        const QRect local = m_control->segmentRect(m_index);
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_control->current() == m_index;
        // Keyboard focus belongs to the control as a whole, so the chosen segment stands for it,
        // in agreement with `focusChild`.
        state.focused = state.selected && m_control->hasFocus();
        state.invisible = !m_control->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // With two base classes the cast shifts the pointer to the action part; returning plain
        // `this` as void* would point at the wrong base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        // Pressing the segment that is already chosen does nothing.
        if (isValid() && actionName == pressAction() && m_control->current() != m_index)
            m_control->click(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<SegmentedControl> m_control;
    int m_index;
};

} // namespace

SegmentedControlAccessible::SegmentedControlAccessible(SegmentedControl* control)
    : QAccessibleWidget(control, QAccessible::PageTabList) {}

// Registered interfaces stay in QAccessible's cache until deleted by id, so the tabs have to be
// removed here.
SegmentedControlAccessible::~SegmentedControlAccessible() {
    for (const QAccessible::Id id : std::as_const(m_segments))
        QAccessible::deleteAccessibleInterface(id);
}

void SegmentedControlAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(make);
        return true;
    }();
    Q_UNUSED(installed);
}

SegmentedControl* SegmentedControlAccessible::control() const {
    return static_cast<SegmentedControl*>(widget());
}

int SegmentedControlAccessible::childCount() const {
    return int(control()->segments().size());
}

// Fills the list up to `index` to keep position and segment index equal: asking first for child 2
// makes tabs 0, 1 and 2. Later calls return the same interfaces, which lets `indexOfChild` compare
// pointers.
QAccessibleInterface* SegmentedControlAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    while (m_segments.size() <= index)
        m_segments.append(QAccessible::registerAccessibleInterface(
            new SegmentAccessible(control(), int(m_segments.size()))));
    return QAccessible::accessibleInterface(m_segments[index]);
}

int SegmentedControlAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int index = 0; index < childCount(); ++index)
        if (this->child(index) == child) return index;
    return -1;
}

QAccessibleInterface* SegmentedControlAccessible::childAt(int x, int y) const {
    // Qt passes screen coordinates here, the reverse of the mapping in the tab's `rect`.
    const QPoint point = control()->mapFromGlobal(QPoint(x, y));
    for (int index = 0; index < childCount(); ++index)
        if (control()->segmentRect(index).contains(point)) return child(index);
    return nullptr;
}

QAccessibleInterface* SegmentedControlAccessible::focusChild() const {
    return control()->hasFocus() ? child(control()->current()) : nullptr;
}

} // namespace corvask
