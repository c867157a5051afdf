#include "app/views/review/diff_area.h"

#include "app/views/review/line_menu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace corvask {

void DiffArea::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key opens the menu of the keyboard's row, never of the row under the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int current = painted().focusRow();
        if ((current < 0 || !rowRect(current).intersects(viewport()->rect())) && !beginCurrentRowInView())
            return;
    }
    const QPoint point = painted().menuPoint(event);
    // From the keyboard the menu opens on its row, wherever the key's event says.
    const QPoint global = painted().menuGlobalPos(event);
    const Hit hit = hitTest(point);
    if (!m_model || hit.row < 0) return;
    const Row row = m_built.row(hit.row);
    if (row.kind == RowKind::fileHeader) {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString path = m_built.change(row).path();
        menu->addAction(QStringLiteral("Copy Path"), this,
                        [path] { QGuiApplication::clipboard()->setText(path); });
        menu->popup(global);
        event->accept();
        return;
    }
    if (row.kind == RowKind::hunkHeader && m_built.section(row).part != DiffPart::review) {
        showHunkMenu(hit.row, global);
        event->accept();
        return;
    }
    if (row.kind != RowKind::line && row.kind != RowKind::splitLine) return;
    // In a side-by-side row the click's half decides the line; the keyboard's is the side that changed.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard && painted().focusRow() == hit.row;
    const bool right =
        row.kind == RowKind::splitLine && (keyboard ? changedSideIsRight(row) : point.x() > halfWidth());
    const DiffLine* line = m_built.sideLine(row, right);
    if (!line) return;
    const DiffSection& part = m_built.section(row);
    QMenu* menu = LineMenu::make(m_model, m_built.change(row).path(), part.diff,
                                 LineRef{row.hunk, m_built.sideIndex(row, right)}, *line, this);
    menu->popup(global);
    event->accept();
}

} // namespace corvask
