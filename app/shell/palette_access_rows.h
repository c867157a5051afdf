#pragma once

#include "app/ui/painted_rows.h"

#include <functional>

namespace corvask {

class CommandPaletteView;

// The palette's rows as screen readers meet them: each command by its title with its chord as the
// description, the highlighted one selected; pressing one runs it, as a click does.
class PaletteAccessRows final : public PaintedRows {
  public:
    // `rowRect` is where a row lies in the list's viewport now, `reveal` scrolls it into sight.
    PaletteAccessRows(CommandPaletteView& palette, std::function<QRect(int)> rowRect,
                      std::function<void(int)> reveal);

    int rowCount() const override;
    Row row(int index) const override;
    QRect rowRect(int index) const override;
    int rowAt(const QPoint& viewportPoint) const override;
    bool activateRow(int index) override;
    void scrollToRow(int index) override;

  private:
    CommandPaletteView& m_palette;
    std::function<QRect(int)> m_rowRect;
    std::function<void(int)> m_reveal;
};

} // namespace corvask
