#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class SwitcherList;

// The switcher's list as screen readers meet it: each section's title as a heading, then its rows
// read as they show (title, detail, status), the current one selected; pressing a row chooses it.
class SwitcherListRows final : public PaintedRows {
  public:
    explicit SwitcherListRows(SwitcherList& list) : m_list(list) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;

    // The index among these of the list's row, and back; -1 for a heading or none.
    int indexOfRow(int row) const;
    int rowOf(int index) const;

  private:
    SwitcherList& m_list;
};

} // namespace corvask
