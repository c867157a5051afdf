/*
 * Maps row indexes from assistive tools onto the command palette without a list of its own:
 * titles, chords and the selection are read from the palette at each call, while geometry and
 * scrolling go through the two functions given to the constructor.
 */
#include "app/shell/palette_access_rows.h"

#include "app/shell/command_palette_view.h"

namespace corvask {

PaletteAccessRows::PaletteAccessRows(CommandPaletteView& palette, std::function<QRect(int)> rowRect,
                                     std::function<void(int)> reveal)
    : m_palette(palette), m_rowRect(std::move(rowRect)), m_reveal(std::move(reveal)) {}

int PaletteAccessRows::rowCount() const {
    return int(m_palette.commands().size());
}

PaintedRows::Row PaletteAccessRows::row(int index) const {
    const PaletteCommand& command = m_palette.commands()[index];
    Row row;
    row.name = command.title;
    row.description = command.keys();
    row.selected = index == m_palette.selection();
    return row;
}

QRect PaletteAccessRows::rowRect(int index) const {
    return m_rowRect(index);
}

int PaletteAccessRows::rowAt(const QPoint& viewportPoint) const {
    // The rows are of one height, one under the other.
    if (rowCount() == 0) return -1;
    const QRect first = m_rowRect(0);
    if (first.height() <= 0 || viewportPoint.y() < first.top()) return -1;
    // The top of row 0 is negative once the list is scrolled: with height 30 and top -60, y = 10
    // gives 70 / 30, row 2.
    const int index = (viewportPoint.y() - first.top()) / first.height();
    return index < rowCount() && m_rowRect(index).contains(viewportPoint) ? index : -1;
}

bool PaletteAccessRows::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    // run() is given no index, so the selection has to be set first.
    m_palette.setSelection(index);
    m_palette.run(m_palette.commands());
    return true;
}

void PaletteAccessRows::scrollToRow(int index) {
    m_reveal(index);
}

} // namespace corvask
