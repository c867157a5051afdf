#include "app/model/repository_model.h"
#include "app/views/review/diff_area.h"

#include "app/views/review/line_menu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace corvask {

void DiffArea::contextMenuEvent(QContextMenuEvent* event) {
    const Hit hit = hitTest(event->pos());
    if (!m_model || hit.row < 0) return;
    const Row row = m_rows[size_t(hit.row)];
    if (row.kind != RowKind::line && row.kind != RowKind::splitLine) return;
    // In a side-by-side row the click's half decides the line.
    const bool right = row.kind == RowKind::splitLine && event->pos().x() > halfWidth();
    const DiffLine* line = sideLine(row, right);
    if (!line) return;
    const DiffSection& part = section(row);
    QMenu* menu = LineMenu::make(m_model, change(row).path(), part.diff,
                                 LineRef{row.hunk, sideIndex(row, right)}, *line, this);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace corvask
