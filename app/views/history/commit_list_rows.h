#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class CommitList;

// The log's commits as the keyboard and screen readers meet them: one row per loaded commit.
class CommitListRows final : public PaintedRows {
  public:
    explicit CommitListRows(CommitList& list) : m_list(list) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;

  private:
    CommitList& m_list;
};

} // namespace corvask
