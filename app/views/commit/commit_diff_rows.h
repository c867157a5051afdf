#pragma once

#include "app/ui/painted_rows.h"

namespace corvask {

class CommitDiffView;

// A commit's diff as the keyboard and screen readers meet it: the list of changed files, each file's
// header with its buttons, hunk headers and lines with their numbers and kind.
class CommitDiffRows final : public PaintedRows {
  public:
    explicit CommitDiffRows(CommitDiffView& view) : m_view(view) {}

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;
    QList<Control> rowControls(int index) const override;
    void pressControl(int index, int control) override;

    // The path of the file a row lists or heads, else empty.
    QString pathOf(int index) const;

  private:
    CommitDiffView& m_view;
};

} // namespace corvask
