#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class BranchList;

// The branches column's entries as the keyboard and screen readers meet them: section headers that
// fold, branches and tags with their facts, stashes.
class BranchListRows final : public PaintedRows {
  public:
    explicit BranchListRows(BranchList& list) : m_list(list) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;

  private:
    BranchList& m_list;
};

} // namespace corvask
