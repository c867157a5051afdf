#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace corvask {

class PaintedList;

// A button painted on a row of a painted list, on the accessibility bus: its name, whether it is
// checked, and a press that does what its click does.
class PaintedControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PaintedControlAccessible(PaintedList* list, int row, int control);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<PaintedList> m_list;
    int m_row;
    int m_control;
};

} // namespace corvask
