#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace corvask {

class PaintedList;

// One row of a painted list on the accessibility bus: its role, the text it shows, its states and
// its two actions, the default one and its menu.
class PaintedRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    PaintedRowAccessible(PaintedList* list, int row);

    int row() const { return m_row; }

    bool isValid() const override;
    QObject* object() const override;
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
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    QPointer<PaintedList> m_list;
    int m_row;
};

} // namespace corvask
