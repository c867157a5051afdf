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
    // The buttons painted on the row.
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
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
