#pragma once

#include <QAccessibleWidget>
#include <QPointer>

namespace corvask {

class PaintedList;

// A painted list on the accessibility bus: a list or tree whose children are its rows in and near
// view, then the widgets placed over it.
class PaintedListAccessible : public QAccessibleWidget {
  public:
    explicit PaintedListAccessible(PaintedList* list);

    // Made for every view that carries a painted list; installed once.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

  private:
    QList<int> listedRows() const;
    QList<QAccessibleInterface*> widgetChildren() const;

    QPointer<PaintedList> m_list;
};

} // namespace corvask
