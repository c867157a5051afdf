#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class BlameList;

// The blame's lines as the keyboard and screen readers meet them: each line with its number and
// text, and the commit that last changed it.
class BlameListRows final : public PaintedRows {
  public:
    explicit BlameListRows(BlameList& list) : m_list(list) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;

  private:
    BlameList& m_list;
};

} // namespace corvask
