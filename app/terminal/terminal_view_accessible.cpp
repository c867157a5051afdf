/*
 * Presents the rows a terminal view is scrolled to as one string that assistive technology reads
 * through Qt's text interface. screen() builds a snapshot holding that string, the offset at which
 * each row starts and the cursor's offset. The text, cursor and geometry queries each take a fresh
 * snapshot, so an offset from one call may mean another character after output or scrolling. Row
 * starts, row columns and the cell size turn offsets into pixels and back. Qt finds this class for
 * a view only after install() has registered the factory.
 */
#include "app/terminal/terminal_view_accessible.h"

#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_view.h"

#include <QScrollBar>

namespace corvask {

namespace {

QAccessibleInterface* make(const QString&, QObject* object) {
    auto* view = qobject_cast<TerminalView*>(object);
    // Null for other objects lets Qt go on to its other factories.
    return view ? new TerminalViewAccessible(view) : nullptr;
}

} // namespace

TerminalViewAccessible::TerminalViewAccessible(TerminalView* view)
    : QAccessibleWidget(view, QAccessible::Terminal) {}

void TerminalViewAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(make);
        return true;
    }();
    Q_UNUSED(installed);
}

QString TerminalViewAccessible::visibleText(TerminalView* view) {
    return TerminalViewAccessible(view).screen().text;
}

TerminalView* TerminalViewAccessible::view() const {
    return static_cast<TerminalView*>(widget());
}

QString TerminalViewAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name && view()->accessibleName().isEmpty() && view()->emulator())
        return view()->emulator()->title();
    return QAccessibleWidget::text(type);
}

QAccessible::State TerminalViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    state.multiLine = true;
    state.readOnly = true;
    return state;
}

void* TerminalViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast picks the text interface's base subobject; a plain `this` turned into void* would
    // have the wrong address for the caller.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

TerminalViewAccessible::Screen TerminalViewAccessible::screen() const {
    Screen screen;
    const TerminalEmulator* emulator = view()->emulator();
    if (!emulator) return screen;
    // One state of the screen, as a paint shows one: a parse waits for the whole read, not between rows.
    const auto held = emulator->hold();
    // With no lines the inner minimum is -1 and top becomes 0, so the loop below doesn't run and
    // the cursor stays -1.
    screen.top = std::max(0, std::min(view()->verticalScrollBar()->value(), emulator->lineCount() - 1));
    const int end = std::min(emulator->lineCount(), screen.top + emulator->rows());
    const TerminalPosition cursor = emulator->cursor();
    for (int line = screen.top; line < end; ++line) {
        TerminalLineText row = emulator->lineText(line);
        const bool wrapped = emulator->isWrapped(line);
        // Rows come without their trailing blanks; those the cursor stands past end a prompt.
        if (line == cursor.line)
            while (row.columns.back() < cursor.column) {
                row.text += QLatin1Char(' ');
                row.columns.push_back(row.columns.back() + 1);
            }
        screen.starts.push_back(int(screen.text.size()));
        // Capped at the row's text so the offset can't run into the next row. A cursor outside the
        // rows in view leaves -1.
        if (line == cursor.line)
            screen.cursor =
                screen.starts.back() + std::min(int(row.text.size()), row.offsetOf(cursor.column));
        screen.text += row.text;
        // Rows "ls" and "a.txt" give "ls\na.txt" with starts 0 and 3; had the first wrapped,
        // "lsa.txt" with starts 0 and 2.
        if (!wrapped && line + 1 < end) screen.text += QLatin1Char('\n');
        screen.rows.push_back(std::move(row));
    }
    return screen;
}

void TerminalViewAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int TerminalViewAccessible::cursorPosition() const {
    const Screen shown = screen();
    return shown.cursor >= 0 ? shown.cursor : int(shown.text.size());
}

QString TerminalViewAccessible::text(int startOffset, int endOffset) const {
    const QString all = screen().text;
    // The end is settled first because std::clamp needs its lower bound to be no greater than its
    // upper. A negative end means the end of the text.
    if (endOffset < 0 || endOffset > all.size()) endOffset = int(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int TerminalViewAccessible::characterCount() const {
    return int(screen().text.size());
}

QRect TerminalViewAccessible::characterRect(int offset) const {
    const Screen shown = screen();
    if (shown.rows.empty() || offset < 0 || offset > shown.text.size()) return {};
    // The row is the last one starting at or before the offset: with starts 0, 4 and 9, offset 4
    // finds 9 and steps back to row 1.
    const auto after = std::upper_bound(shown.starts.cbegin(), shown.starts.cend(), offset);
    const size_t row = size_t(std::max<qsizetype>(0, after - shown.starts.cbegin() - 1));
    const TerminalLineText& text = shown.rows[row];
    const int unit = std::min(offset - shown.starts[row], int(text.columns.size()) - 1);
    const QSizeF cell = view()->cellSize();
    // The whole pixels that cover the cell: on a screen of fractional density a cell's edges fall
    // between the widget's pixels.
    const QRect local = QRectF(text.columns[size_t(unit)] * cell.width(), int(row) * cell.height(),
                               cell.width(), cell.height())
                            .toAlignedRect();
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TerminalViewAccessible::offsetAtPoint(const QPoint& point) const {
    const Screen shown = screen();
    const QSizeF cell = view()->cellSize();
    if (shown.rows.empty() || cell.isEmpty()) return -1;
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // Checked before dividing, since truncation would turn a point just above or left of the view
    // into row or column 0.
    if (local.x() < 0 || local.y() < 0) return -1;
    const size_t row = size_t(local.y() / cell.height());
    if (row >= shown.rows.size()) return -1;
    const int column = int(local.x() / cell.width());
    // A point right of a row's text gives the offset of that row's end.
    return shown.starts[row] + std::min(int(shown.rows[row].text.size()), shown.rows[row].offsetOf(column));
}

QString TerminalViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

} // namespace corvask
