/*
 * Lays out, hit-tests, paints and carries out the actions of the rows that a conflicted file adds
 * to the diff area. Geometry comes from ConflictRows::layout, asked with the viewport's width and
 * a shared store of line heights, so that row heights, control rectangles and painting agree. A
 * hit carries a row and a control index, and that index addresses both the layout's rectangles and
 * the row's control list, so the two must keep the same order. From such a hit conflictHelp finds
 * the help text, and actOnConflict hands the work to ReviewOperations or opens the file's menu.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "app/views/common/line_text.h"
#include "app/views/review/diff_area.h"
#include "kit/history/conflict_choice.h"
#include "kit/review/agent_request.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

// The rows of a conflicted file's resolution view inside the review diff.

namespace corvask {

namespace {

using ConflictRow = ConflictRows::Row;
using ConflictControl = ConflictRows::Control;

// Only header and choices rows carry controls. The empty list for other kinds makes the callers'
// index checks fail and the control loop in painting do nothing.
QList<ConflictControl> controlsOf(const ConflictRows& rows, const ConflictRow& row) {
    if (row.kind == ConflictRow::Kind::header) return rows.headerControls();
    if (row.kind == ConflictRow::Kind::choices) return rows.choiceControls();
    return {};
}

} // namespace

// Null means either an index outside the built files or a file without a conflict. The pointer is
// borrowed from the built rows, so do not keep it across a rebuild.
const ConflictRows* DiffArea::conflictRows(int file) const {
    ensureRows();
    if (file < 0 || size_t(file) >= m_built.files().size()) return nullptr;
    return m_built.entry(file).conflict.get();
}

// The height depends on how the text wraps at the viewport's width. This neither builds the rows
// nor tests the conflict pointer, so the row must already belong to a conflicted file.
int DiffArea::conflictRowHeight(const Row& row) const {
    return m_built.entry(row.file)
        .conflict->layout(row.line, viewport()->width(), &m_conflictLineHeights)
        .height;
}

// Returns viewport coordinates: the layout places controls relative to their row, and the shift
// adds the row's offset less the scroll value. A row at offset 900 with the bar at 700 puts a
// control laid out at y 6 at y 206.
QRect DiffArea::conflictControlRect(int row, int control) const {
    ensureRows();
    // The kind is tested last, once the index is known to be valid, and before the conflict
    // pointer is dereferenced below.
    if (row < 0 || row >= int(m_built.size()) || m_built.row(row).kind != RowKind::conflict) return {};
    const Row& shape = m_built.row(row);
    const ConflictRows::Layout layout =
        m_built.entry(shape.file).conflict->layout(shape.line, viewport()->width(), &m_conflictLineHeights);
    if (control < 0 || control >= layout.controls.size()) return {};
    return layout.controls[control].translated(0, int(offsetOf(row) - verticalScrollBar()->value()));
}

// Expects a conflict row and a point in viewport coordinates. A miss still names the row, with no
// target. Disabled controls are hit as well, so their help can be shown; actOnConflict is what
// refuses them.
DiffArea::Hit DiffArea::conflictHit(int row, const QPoint& point) const {
    const Row& shape = m_built.row(row);
    const ConflictRows::Layout layout =
        m_built.entry(shape.file).conflict->layout(shape.line, viewport()->width(), &m_conflictLineHeights);
    for (int control = 0; control < layout.controls.size(); ++control)
        if (conflictControlRect(row, control).contains(point))
            return {Target::conflictControl, row, false, control};
    return {Target::none, row, false};
}

// The row index itself must be valid; only the conflict pointer and the line inside the conflict
// are checked here.
QList<ConflictControl> DiffArea::conflictControls(int row) const {
    const Row& shape = m_built.row(row);
    const ConflictRows* rows = m_built.entry(shape.file).conflict.get();
    if (!rows || shape.line < 0 || size_t(shape.line) >= rows->rows.size()) return {};
    return controlsOf(*rows, rows->rows[size_t(shape.line)]);
}

// An index outside the row's controls gives an empty string.
QString DiffArea::conflictHelp(const Hit& hit) const {
    const QList<ConflictControl> controls = conflictControls(hit.row);
    return hit.control >= 0 && hit.control < controls.size() ? controls[hit.control].help : QString();
}

// Never returns null: without a conflict or a model the menu is just empty. It is a child of this
// widget, and the caller arranges for it to be deleted sooner.
QMenu* DiffArea::conflictMenu(int file) {
    ensureRows();
    auto* menu = new QMenu(this);
    // QMenu does not show the tool tips of its actions by default, so the one on the restore
    // action would stay unseen.
    menu->setToolTipsVisible(true);
    const ConflictRows* rows = conflictRows(file);
    if (!rows || !m_model) return menu;
    // The actions run later, while the menu is open, when the model may be gone and the lists
    // rebuilt. They therefore capture the pointer, path, URL and line by value and test the
    // pointer before using it.
    RepositoryPointer model = m_model;
    // One file index addresses both the built files and the model's list of changes, so the two
    // must stay in step.
    const QString path = ChangesState::of(*m_model).changes()[file].path();
    const QUrl url =
        QUrl::fromLocalFile(WorktreeState::of(*m_model).selectedPath() + QLatin1Char('/') + path);
    // The text is optional; when there is none, a null pointer is passed. The resulting line may
    // be empty too and goes to the editor call as it is.
    const std::optional<int> line = ConflictView::editorLine(rows->text ? &*rows->text : nullptr);
    menu->addAction(QStringLiteral("Open in Editor"), menu, [model, url, line] {
        if (model) ReviewOperations::of(*model).openInEditor(url, line);
    });
    if (ConflictView::isTextConflict(rows->file.kind)) {
        QAction* restore = menu->addAction(QStringLiteral("Restore Conflict Markers"), menu, [model, path] {
            if (model) ReviewOperations::of(*model).restoreConflict(path);
        });
        restore->setToolTip(QStringLiteral("Undo the choices made in this file since it stopped"));
    }
    return menu;
}

// The hit must name a conflict row and the model must be set, as neither is checked. A control
// index out of range does nothing.
void DiffArea::actOnConflict(const Hit& hit, const QPoint& global) {
    const Row shape = m_built.row(hit.row);
    const ConflictRows& rows = *m_built.entry(shape.file).conflict;
    const ConflictRow& row = rows.rows[size_t(shape.line)];
    const QList<ConflictControl> controls = controlsOf(rows, row);
    // Hit testing also reports disabled controls, so this test is what keeps a click on one from
    // acting.
    if (hit.control < 0 || hit.control >= controls.size() || !controls[hit.control].enabled) return;
    const ConflictControl& control = controls[hit.control];
    const QString path = m_built.change(shape).path();
    switch (control.kind) {
    case ConflictControl::Kind::side:
        ReviewOperations::of(*m_model).takeConflictSide(control.side, rows.file.path, rows.file.kind);
        break;
    case ConflictControl::Kind::askAgent:
        ReviewOperations::of(*m_model).sendRequest(AgentRequest::conflict(
            path, WorktreeState::of(*m_model).selectedPath(), BranchState::of(*m_model).branch()));
        break;
    case ConflictControl::Kind::menu: {
        QMenu* menu = conflictMenu(shape.file);
        // popup returns at once, so the menu has to delete itself on closing. Otherwise each
        // opening would leave one more child alive as long as this widget.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(global);
        break;
    }
    case ConflictControl::Kind::markResolved:
        ReviewOperations::of(*m_model).markResolved(path);
        break;
    case ConflictControl::Kind::choice:
        // The choice applies to a single hunk, named by the row that holds the button, and not to
        // the whole file.
        ReviewOperations::of(*m_model).saveMergedText(row.hunk, path, control.choice);
        break;
    }
}

// Paints in layers: background, then the content of the row's kind, then the controls. Layout
// rectangles are relative to the row and are moved by the top left corner of rect before use.
void DiffArea::paintConflictRow(QPainter& painter, int rowIndex, const QRect& rect) {
    const Row& shape = m_built.row(rowIndex);
    const ConflictRows& rows = *m_built.entry(shape.file).conflict;
    const ConflictRow& row = rows.rows[size_t(shape.line)];
    // The kept heights are for the viewport's width; a row painted at another is measured apart.
    const ConflictRows::Layout layout = rows.layout(
        shape.line, rect.width(), rect.width() == viewport()->width() ? &m_conflictLineHeights : nullptr);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Tokens::color(Color::well, this));
    const QColor ink = Tokens::color(row.color, this);
    switch (row.kind) {
    case ConflictRow::Kind::header: {
        painter.fillRect(rect, Tokens::color(Color::warningFill, this));
        const QRect status = layout.status.translated(rect.topLeft());
        const QFont caption = Font::style(TextStyle::caption);
        const int line = QFontMetrics(caption).lineSpacing();
        // The symbol is 12 pixels high. In a stacked header it is centred on the first line of
        // text, so a line spacing of 16 puts it 2 pixels down; otherwise it is centred on the
        // whole status box.
        const int symbolTop = layout.stacked ? status.top() + (line - 12) / 2 : status.center().y() - 6;
        Symbols::paint(&painter, QRectF(status.left(), symbolTop, 12, 12),
                       QStringLiteral("exclamationmark.triangle.fill"), Tokens::color(Color::warning, this));
        painter.setFont(caption);
        painter.setPen(Tokens::color(Color::ink, this));
        // The 20 pixels are the symbol's 12 and a gap of 8.
        const QRect text = status.adjusted(20, 0, 0, 0);
        QString summary = rows.summary();
        if (!layout.stacked)
            summary = painter.fontMetrics().elidedText(summary, Qt::ElideRight, text.width());
        painter.drawText(
            text, Qt::TextWordWrap | Qt::AlignLeft | (layout.stacked ? Qt::AlignTop : Qt::AlignVCenter),
            summary);
        break;
    }
    case ConflictRow::Kind::code: {
        if (row.tint) {
            // The tint is laid over the opaque background at a tenth of its strength, and again in
            // full as a 3 pixel bar at the left edge.
            QColor fill = Tokens::color(*row.tint, this);
            fill.setAlphaF(0.1);
            painter.fillRect(rect, fill);
            painter.fillRect(QRect(rect.left(), rect.top(), 3, rect.height()),
                             Tokens::color(*row.tint, this));
        }
        painter.setFont(Font::code());
        painter.setPen(ink);
        // Code can hold long runs without a space, so a line may break at any character.
        painter.drawText(layout.status.translated(rect.topLeft()),
                         Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop,
                         LineText::displayText(row.text));
        break;
    }
    case ConflictRow::Kind::fold:
    case ConflictRow::Kind::noLines:
        painter.setFont(Font::style(TextStyle::caption2));
        painter.setPen(ink);
        painter.drawText(rect.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, row.text);
        break;
    case ConflictRow::Kind::sideLabel: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(rect.left() + 14, rect.center().y() - 2.5, 6, 6));
        QFont font = Font::style(TextStyle::caption);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Tokens::color(Color::ink, this));
        // The label starts 28 pixels in, after a margin of 14, the dot's 6 and a gap of 8. With
        // the right margin of 14 that takes up 42, so a row 400 wide elides its label at 358.
        painter.drawText(rect.adjusted(14 + 6 + 8, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(row.text, Qt::ElideRight, rect.width() - 42));
        break;
    }
    case ConflictRow::Kind::hunkEdge: {
        // The next row tells which edge this is. Before a side label the line runs along the
        // bottom of the row, otherwise along the top. The size check allows an edge to be the last
        // row.
        const bool top = size_t(shape.line + 1) < rows.rows.size() &&
                         rows.rows[size_t(shape.line + 1)].kind == ConflictRow::Kind::sideLabel;
        painter.fillRect(QRect(rect.left(), top ? rect.bottom() : rect.top(), rect.width(), 1), ink);
        break;
    }
    case ConflictRow::Kind::choices:
        painter.fillRect(rect, Tokens::color(Color::chip, this));
        break;
    }

    const QList<ConflictControl> controls = controlsOf(rows, row);
    // Stops at the shorter of the two lists, so neither is read past its end.
    for (int index = 0; index < controls.size() && index < layout.controls.size(); ++index) {
        const ConflictControl& control = controls[index];
        // Moving the edges in by half a pixel centres the one pixel border on whole pixels, which
        // keeps it sharp under antialiasing.
        const QRectF box =
            QRectF(layout.controls[index].translated(rect.topLeft())).adjusted(0.5, 0.5, -0.5, -0.5);
        // A disabled control never counts as hot, so it shows no hover colour.
        const bool hot = control.enabled && m_hovered.row == rowIndex &&
                         m_hovered.target == Target::conflictControl && m_hovered.control == index;
        QFont font = Font::style(TextStyle::caption);
        QColor text = Tokens::color(Color::ink, this);
        if (control.kind == ConflictControl::Kind::menu) {
            if (hot) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Tokens::color(Color::hoverFill, this));
                painter.drawRoundedRect(box, 5, 5);
            }
            Symbols::paint(&painter, box.adjusted(6, 4, -6, -4), QStringLiteral("ellipsis"), text);
            // The menu control is only a symbol, so the box and title below are skipped.
            continue;
        }
        if (control.kind == ConflictControl::Kind::markResolved) {
            QColor fill = Tokens::color(Color::accent, this);
            text = QColor(Qt::white);
            if (!control.enabled) {
                fill.setAlphaF(0.35);
                text.setAlphaF(0.8);
            } else if (hot) {
                fill = fill.lighter(110);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            font.setWeight(QFont::DemiBold);
        } else {
            painter.setPen(QPen(Tokens::color(Color::border, this), 1));
            painter.setBrush(Tokens::color(hot ? Color::hoverFill : Color::raised, this));
        }
        painter.drawRoundedRect(box, 5, 5);
        painter.setFont(font);
        painter.setPen(text);
        // A narrow column may have narrowed the control below its title.
        painter.drawText(box, Qt::AlignCenter,
                         QFontMetrics(font).elidedText(control.title, Qt::ElideMiddle, int(box.width()) - 8));
    }
    painter.restore();
}

} // namespace corvask
