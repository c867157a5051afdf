#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace corvask {

class SegmentedControl;

// A segmented control on the accessibility bus: a tab list whose tabs are its segments, the chosen
// one selected, each pressed as a click chooses it.
class SegmentedControlAccessible : public QAccessibleWidget {
  public:
    explicit SegmentedControlAccessible(SegmentedControl* control);
    ~SegmentedControlAccessible() override;

    // Made for every segmented control; installed once.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    SegmentedControl* control() const;

  private:
    mutable QList<QAccessible::Id> m_segments;
};

} // namespace corvask
