#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class DiffArea;

// The review diff's rows as the keyboard and screen readers meet them: file headers, part labels,
// hunk headers, lines with their numbers and kind, notes and a conflicted file's rows.
class DiffAreaRows final : public PaintedRows {
  public:
    explicit DiffAreaRows(DiffArea& area) : m_area(area) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;
    QList<Control> rowControls(int index) const override;
    void pressControl(int index, int control) override;

  private:
    DiffArea& m_area;
};

} // namespace corvask
