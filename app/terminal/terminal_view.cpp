/*
 * Draws the screen of a TerminalEmulator in a scroll area and sends keys, mouse events, composed
 * text and pastes back to it. Output passes through outputArrived, which merges the damage and
 * starts a short timer; screenChanged then asks for repaints, and paintEvent copies the rows it
 * needs into m_shown and draws from that copy. Selection, find match and cursor are held as line
 * numbers that count the scroll-back, and the scroll bar's value is the line at the top of the
 * viewport. These numbers shift when old lines are dropped, so followDroppedLines must run before
 * they are compared with the emulator's lines again. The emulator may be null, be exchanged or be
 * destroyed while the view lives on.
 */
#include "app/terminal/terminal_view.h"

#include "app/terminal/color_contrast.h"
#include "app/terminal/terminal_find_bar.h"
#include "app/terminal/terminal_keys.h"
#include "app/terminal/terminal_output_announcer.h"
#include "app/terminal/terminal_view_accessible.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <cmath>

namespace corvask {

namespace {

constexpr int frameMs = 10; // output is drawn at most this often
constexpr int blinkMs = 530;

// These signs keep paths, addresses and options whole on a double-click: src/main.cpp:42 is one
// word, while spaces, quotes and brackets end it.
bool partOfWord(QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("_-./~:@%+#?=&").contains(c);
}

// A background is dark when white stands out from it more than black does, so colours of middling
// lightness are decided by contrast and not by a fixed threshold.
bool isDark(const QColor& background) {
    return ColorContrast::ratio(background, Qt::white) > ColorContrast::ratio(background, Qt::black);
}

// QColor::rgb() sets the top byte to 0xff for alpha; the mask drops it, so 0xff1e1e1e is answered
// as 0x1e1e1e.
TerminalColorQuery::Colors answeredColors(const TerminalViewColors& colors) {
    TerminalColorQuery::Colors out;
    out.foreground = colors.foreground.rgb() & 0xffffff;
    out.background = colors.background.rgb() & 0xffffff;
    out.cursor = colors.cursor.rgb() & 0xffffff;
    for (size_t i = 0; i < colors.ansi.size(); ++i)
        out.ansi[i] = colors.ansi[i].rgb() & 0xffffff;
    return out;
}

// What a program that asks is told of the colours shown.
void tellColors(TerminalEmulator& emulator, const TerminalViewColors& colors) {
    emulator.setColors(answeredColors(colors));
    emulator.setDarkScheme(isDark(colors.background));
}

} // namespace

// The other constructor runs first because setEmulator uses the announcer and the timers it sets
// up.
TerminalView::TerminalView(TerminalEmulator* emulator, QWidget* parent) : TerminalView(parent) {
    setEmulator(emulator);
}

TerminalView::TerminalView(QWidget* parent) : QAbstractScrollArea(parent) {
    TerminalViewAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps its width, so the number of columns does not change when
    // the first line goes into the scroll-back.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover every pixel of
    // the area it is given, the strips beyond the grid included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    // Without tracking, Qt reports moves only while a button is down, and MouseMode::move needs
    // the others too.
    viewport()->setMouseTracking(true);

    m_repaint.setSingleShot(true);
    m_repaint.setInterval(frameMs);
    connect(&m_repaint, &QTimer::timeout, this, &TerminalView::screenChanged);
    m_announcer = new TerminalOutputAnnouncer(this);
    // Connected after screenChanged: Qt calls slots in the order of their connection, so the
    // announcer runs once the view has dealt with the frame.
    connect(&m_repaint, &QTimer::timeout, m_announcer, &TerminalOutputAnnouncer::outputShown);
    // No interval is set here, so Qt's default of 0 applies: the timer fires when the events
    // already waiting are handled. Each updateGrid starts it again, and several layouts in a row
    // send one size.
    m_sizing.setSingleShot(true);
    connect(&m_sizing, &QTimer::timeout, this, &TerminalView::sendSize);
    m_blink.setInterval(blinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_cursorOn = !m_cursorOn;
        if (m_emulator)
            viewport()->update(cellRect(m_emulator->cursor()).toAlignedRect().adjusted(-2, -2, 2, 2));
    });
    updateGrid();
}

TerminalView::~TerminalView() {
    if (!m_emulator) return;
    // The program is told of the lost focus while the view is still whole. Disconnecting here, and
    // not leaving it to the QObject destructor, keeps signals from reaching members that are
    // already gone.
    if (hasFocus()) m_emulator->focusChanged(false);
    disconnect(m_emulator, nullptr, this, nullptr);
}

// --- the terminal shown ---

void TerminalView::setEmulator(TerminalEmulator* emulator) {
    // Setting the same terminal again must not reset its selection or its scroll position.
    if (emulator == m_emulator) return;
    if (m_emulator) {
        if (hasFocus()) m_emulator->focusChanged(false);
        disconnect(m_emulator, nullptr, this, nullptr);
    }
    m_emulator = emulator;
    forgetTerminalState();
    if (emulator) {
        // Has to follow forgetTerminalState, which sets the count to 0. Starting from the
        // terminal's present count keeps lines dropped before it was shown here from moving
        // anything.
        m_droppedSeen = emulator->droppedLines();
        connect(emulator, &TerminalEmulator::screenChanged, this, &TerminalView::outputArrived);
        connect(emulator, &QObject::destroyed, this, &TerminalView::emulatorDestroyed);
        // Until applyColors has run, the painter holds only its initial colours, and the terminal
        // is not told of those.
        if (m_colorsApplied) tellColors(*emulator, m_painter.colors());
        if (hasFocus()) emulator->focusChanged(true);
    } else {
        m_blink.stop();
        m_cursorOn = true;
    }
    updateGrid();
    scrollToBottom();
    // Called directly and not through the timer: it records where the cursor is and starts or
    // stops the blinking for the new terminal. The pending damage is empty here, so the full
    // update comes from the call below.
    screenChanged();
    viewport()->update();
    m_announcer->restart();
}

// Positions here belong to the terminal shown: they go with it.
void TerminalView::forgetTerminalState() {
    m_anchor.reset();
    m_selecting = false;
    m_currentMatch.reset();
    m_droppedSeen = 0;
    m_pendingDamage = {};
    m_followOutput = true;
    // A frame still waiting was meant for the old terminal's output.
    m_repaint.stop();
}

// QObject::destroyed is emitted from the base destructor, when the emulator's own part is already
// gone. So the pointer is dropped first and nothing is called on it, unlike in
// setEmulator(nullptr), which would still report the focus.
void TerminalView::emulatorDestroyed() {
    m_emulator = nullptr;
    forgetTerminalState();
    m_blink.stop();
    m_cursorOn = true;
    updateScrollBar();
    viewport()->update();
}

void TerminalView::outputArrived() {
    // One frame may stand for many signals, so damage is added up until screenChanged takes it.
    m_pendingDamage.add(m_emulator->damage());
    followDroppedLines();
    // A running timer is left alone: starting it again on each chunk would put the frame off for
    // as long as output keeps coming.
    if (!m_repaint.isActive()) m_repaint.start();
}

// --- look ---

void TerminalView::setTerminalFont(const QFont& font, qreal size) {
    m_painter.setFont(font, size);
    updateGrid();
    viewport()->update();
}

bool TerminalView::applyColors(const TerminalViewColors& colors) {
    // The first call goes through even when the colours equal the painter's initial ones, since
    // the terminal has not been told of them yet. The result says whether anything changed.
    if (m_colorsApplied && colors == m_painter.colors()) return false;
    m_colorsApplied = true;
    m_painter.setColors(colors);
    if (m_emulator) tellColors(*m_emulator, colors);
    viewport()->update();
    return true;
}

void TerminalView::setMinimumContrast(double ratio) {
    m_painter.setMinimumContrast(ratio);
    viewport()->update();
}

QSizeF TerminalView::cellSize() const {
    return QSizeF(m_painter.cellWidth(), m_painter.cellHeight());
}

// --- geometry and scrolling ---

bool TerminalView::followDevicePixelRatio() {
    // Returns true when the ratio changed. The painter's cell size may then differ, so the caller
    // has to see that the grid is worked out anew.
    const qreal ratio = viewport()->devicePixelRatioF();
    if (ratio == m_painter.devicePixelRatio()) return false;
    m_painter.setDevicePixelRatio(ratio);
    return true;
}

// Only whole cells count: a viewport 805 wide with cells of 8 has 100 columns, and paintEvent
// fills the 5 left over. There is at least one row and one column, however small the view. The
// terminal hears of the new size later, through m_sizing.
void TerminalView::updateGrid() {
    followDevicePixelRatio();
    m_gridColumns = std::max(1, static_cast<int>(viewport()->width() / m_painter.cellWidth()));
    m_gridRows = std::max(1, static_cast<int>(viewport()->height() / m_painter.cellHeight()));
    if (m_emulator && isVisible()) m_sizing.start();
    updateScrollBar();
}

// A view just shown or resized may be laid out again before the event loop is idle (a split gives a
// column that comes back its least width first): each size sent makes the program redraw, and lines cut
// at a passing width stay cut. So the terminal gets the size the view has once the layout is done.
// A hidden view has no size of its own: only a shown one sizes its terminal (and so its program).
void TerminalView::sendSize() {
    if (m_emulator && isVisible()) m_emulator->resize(m_gridRows, m_gridColumns);
}

void TerminalView::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // Taken before setRange, which may clamp the value and so reach scrollContentsBy, where
    // m_followOutput is written. A following view goes from 500 to 520 when the scroll-back grows
    // by 20 lines; a view scrolled back keeps its value.
    const bool follow = m_followOutput;
    bar->setRange(0, m_emulator ? m_emulator->scrollbackLines() : 0);
    bar->setPageStep(m_emulator ? m_emulator->rows() : m_gridRows);
    bar->setSingleStep(1);
    if (follow) bar->setValue(bar->maximum());
    // A view scrolled back begins to follow when the range shrinks to where it stands.
    m_followOutput = bar->value() == bar->maximum();
}

int TerminalView::topLine() const {
    // The bar's maximum is the number of scroll-back lines, so at the bottom this is the line of
    // the screen's first row.
    return verticalScrollBar()->value();
}

int TerminalView::scrolledBack() const {
    return verticalScrollBar()->maximum() - verticalScrollBar()->value();
}

void TerminalView::scrollToBottom() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // Set by hand because setValue signals nothing when the bar is already at its maximum.
    m_followOutput = true;
}

// Pixels are not shifted; the whole viewport is painted again. Moves made by followDroppedLines
// ask for no paint here, as the frame timer is about to bring one.
void TerminalView::scrollContentsBy(int, int) {
    m_followOutput = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    if (!m_movedByOutput) viewport()->update();
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGrid();
    // When this changes the margins, the viewport is resized and resizeEvent runs again, which
    // works out the grid for the rows that are left.
    layoutFindBar();
}

void TerminalView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Sizes are not sent while the view is hidden, so the one it has now must be sent on showing.
    updateGrid();
}

void TerminalView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // A size still waiting is dropped; showEvent starts the timer again.
    m_sizing.stop();
}

// Only asked while a terminal is shown.
TerminalPosition TerminalView::positionAt(QPointF point) const {
    // Rows are rounded down, so a point 3 pixels above the viewport is in row -1 and not 0.
    // Columns go to the nearest edge between cells: with cells 8 wide, x = 11 gives column 1 and x
    // = 13 gives column 2. The column may equal columns(), which is the end of the line.
    const int row = static_cast<int>(std::floor(point.y() / m_painter.cellHeight()));
    const int column = static_cast<int>(std::lround(point.x() / m_painter.cellWidth()));
    return {std::clamp(topLine() + row, 0, m_emulator->lineCount() - 1),
            std::clamp(column, 0, m_emulator->columns())};
}

// In viewport coordinates: a line above the top one gives a negative y.
QRectF TerminalView::cellRect(TerminalPosition position, int width) const {
    return QRectF(position.column * m_painter.cellWidth(),
                  (position.line - topLine()) * m_painter.cellHeight(), width * m_painter.cellWidth(),
                  m_painter.cellHeight());
}

// --- output ---

void TerminalView::screenChanged() {
    if (!m_emulator) return;
    TerminalEmulator* emulator = m_emulator;
    // Taken and emptied in one step, so that output arriving later begins a new frame's damage.
    const TerminalEmulator::Damage damage = std::exchange(m_pendingDamage, {});
    updateScrollBar();
    const TerminalPosition cursor = emulator->cursor();
    // Damage is given in rows of the screen, which match rows of the viewport only when the view
    // is at the bottom and nothing has scrolled. Otherwise everything is painted.
    if (damage.scrolled > 0 || !m_followOutput) {
        viewport()->update();
    } else {
        const qreal height = m_painter.cellHeight();
        // A negative first row means that no row changed. Rows 3 to 4 at a height of 16 give a
        // strip from y = 48 that is 32 high.
        if (damage.firstRow >= 0)
            viewport()->update(QRectF(0, damage.firstRow * height, viewport()->width(),
                                      (damage.lastRow - damage.firstRow + 1) * height)
                                   .toAlignedRect());
        // The cursor can move without any row changing, so both its old and its new place are
        // painted, two cells wide in case a wide character is there.
        if (cursor != m_paintedCursor) {
            viewport()->update(cellRect(m_paintedCursor, 2).toAlignedRect().adjusted(-2, -2, 2, 2));
            viewport()->update(cellRect(cursor, 2).toAlignedRect().adjusted(-2, -2, 2, 2));
        }
    }
    m_paintedCursor = cursor;
    if (emulator->cursorBlinks() && hasFocus()) {
        if (!m_blink.isActive()) m_blink.start();
    } else {
        m_blink.stop();
        m_cursorOn = true;
    }
}

// Lines that fell off the top of a full scroll-back move every line number: the selection, the current
// match and a view scrolled back stay on their text, or go when their text is gone.
void TerminalView::followDroppedLines() {
    TerminalEmulator* emulator = m_emulator;
    const long long dropped = emulator->droppedLines();
    const int by = static_cast<int>(std::min<long long>(dropped - m_droppedSeen, emulator->lineCount()));
    m_droppedSeen = dropped;
    if (by <= 0) return;
    if (m_anchor) {
        const TerminalPosition top{0, 0};
        m_anchor->line -= by;
        m_extent.line -= by;
        if (m_anchor->line < 0 && m_extent.line < 0)
            clearSelection();
        else if (m_anchor->line < 0)
            m_anchor = top;
        else if (m_extent.line < 0)
            m_extent = top;
    }
    if (m_currentMatch) {
        m_currentMatch->line -= by;
        if (m_currentMatch->line < 0) m_currentMatch.reset();
    }
    // Painted when the output's frame comes (see outputArrived), not on every chunk of a flood.
    if (!m_followOutput) {
        m_movedByOutput = true;
        // Moving the bar by the same amount keeps the same text in view. At 0 the text itself is
        // being dropped, and the view stays on the oldest line.
        verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() - by));
        m_movedByOutput = false;
    }
}

void TerminalView::paintEvent(QPaintEvent* event) {
    // The ratio is taken over at once so that this paint is sharp, but the grid is updated after
    // it: updateGrid may move the scroll bar and ask for repaints, which does not belong inside a
    // paint.
    if (followDevicePixelRatio())
        QMetaObject::invokeMethod(this, &TerminalView::updateGrid, Qt::QueuedConnection);
    QPainter p(viewport());
    const TerminalViewColors& colors = m_painter.colors();
    const QRect area = event->rect();
    if (!m_emulator) {
        p.fillRect(area, colors.background);
        return;
    }
    const qreal height = m_painter.cellHeight();
    copyShown(std::max(0, static_cast<int>(area.top() / height)), static_cast<int>(area.bottom() / height));
    const Shown& shown = m_shown;
    for (size_t i = 0; i < shown.cells.size(); ++i)
        m_painter.paintRow(p, QPointF(0, (shown.firstRow + static_cast<int>(i)) * height), shown.cells[i],
                           shown.overlays[i]);
    // Rows cover their cells; what lies beyond the grid gets the background.
    const qreal right = shown.columns * m_painter.cellWidth();
    const qreal bottom = shown.rows * height;
    // QRect::right() is the last pixel inside, hence the + 1. With 100 columns of 8 and an area
    // whose last pixel is 804, the strip starts at 800 and is 5 wide.
    if (area.right() + 1 > right)
        p.fillRect(QRectF(right, area.top(), area.right() + 1 - right, area.height()), colors.background);
    if (area.bottom() + 1 > bottom)
        p.fillRect(QRectF(area.left(), bottom, area.width(), area.bottom() + 1 - bottom), colors.background);
    // Last, because the cursor lies over the rows.
    paintCursor(p);
}

// One paint shows one state of the screen, however much output is parsed meanwhile: the rows are copied
// under the terminal's lock and painted without it. While a parse has the terminal, a view that follows the
// output paints the copy the parse's last pause left, so the window never waits for a parse (which may be
// off the processor with the terminal held): a copy of another size, or none yet, is shown until the next
// frame brings one of this size.
void TerminalView::copyShown(int firstRow, int lastRow) {
    TerminalEmulator* emulator = m_emulator;
    // The lock lives as long as `held`, so it covers all the reading of the emulator down to the
    // end of the function.
    auto held = emulator->tryHold();
    if (!held.owns_lock() && m_followOutput) {
        const auto copy = emulator->screenCopy();
        emulator->askForScreenCopy();
        if (!copy || copy->rows != emulator->rows() || copy->columns != emulator->columns())
            QTimer::singleShot(frameMs, viewport(), qOverload<>(&QWidget::update));
        if (copy)
            copyShown(*copy, firstRow, lastRow);
        else
            startShown(0, 0, firstRow, lastRow); // the background alone
        return;
    }
    // A view scrolled back needs lines that the copy of the screen does not hold, so it has to
    // wait for the terminal.
    if (!held.owns_lock()) {
        emulator->askForScreenCopy();
        held = emulator->hold();
    }
    Shown& shown = m_shown;
    const size_t count = startShown(emulator->rows(), emulator->columns(), firstRow, lastRow);
    const bool highlighting = m_findBar && m_findBar->isVisible() && !m_findText.isEmpty();
    const auto selection = selectionRange();
    for (size_t i = 0; i < count; ++i) {
        const int line = topLine() + firstRow + static_cast<int>(i);
        emulator->lineCells(line, shown.cells[i]);
        // No list at all means that nothing is being searched for, and then overlaysOf leaves out
        // the current match too. An empty list means a search without a hit on this line.
        overlaysOf(line, highlighting ? std::optional(emulator->matchesIn(line, m_findText)) : std::nullopt,
                   selection, shown.overlays[i]);
    }
    shown.cursor = emulator->cursor();
    shown.cursorVisible = emulator->cursorVisible();
    shown.cursorShape = emulator->cursorShape();
    emulator->lineCells(shown.cursor.line, m_rowCells);
    // The column is held to the last cell: of 80 columns, a cursor at column 80 takes cell 79.
    shown.cursorCell = m_rowCells[static_cast<size_t>(std::min(shown.cursor.column, shown.columns - 1))];
}

void TerminalView::copyShown(const TerminalEmulator::ScreenCopy& copy, int firstRow, int lastRow) {
    Shown& shown = m_shown;
    const size_t count = startShown(copy.rows, copy.columns, firstRow, lastRow);
    const bool highlighting = m_findBar && m_findBar->isVisible() && !m_findText.isEmpty();
    const auto selection = selectionRange();
    for (size_t i = 0; i < count; ++i) {
        const std::vector<TerminalCell>& cells = copy.cells[static_cast<size_t>(firstRow) + i];
        shown.cells[i] = cells;
        std::optional<std::vector<int>> matches;
        if (highlighting)
            matches = TerminalEmulator::matchesIn(
                TerminalLineText::of(cells.data(), static_cast<int>(cells.size())), m_findText);
        overlaysOf(topLine() + firstRow + static_cast<int>(i), matches, selection, shown.overlays[i]);
    }
    // Its rows stand where the view's are now.
    shown.cursor = {copy.cursor.line - copy.scrollbackLines + topLine(), copy.cursor.column};
    shown.cursorVisible = copy.cursorVisible;
    shown.cursorShape = copy.cursorShape;
    const auto& cursorRow = copy.cells[static_cast<size_t>(
        std::clamp(copy.cursor.line - copy.scrollbackLines, 0, copy.rows - 1))];
    shown.cursorCell = cursorRow[static_cast<size_t>(std::clamp(copy.cursor.column, 0, copy.columns - 1))];
}

// The rows of a paint, from the first to the last of the grid's that it needs; returns how many.
size_t TerminalView::startShown(int rows, int columns, int firstRow, int lastRow) {
    // With 24 rows, a paint of rows 20 to 30 gives 4, and one that starts at row 30 gives 0. The
    // vectors keep their memory and their old contents between paints, so the caller must fill
    // each of the rows counted.
    Shown& shown = m_shown;
    shown.rows = rows;
    shown.columns = columns;
    shown.firstRow = firstRow;
    const size_t count = static_cast<size_t>(std::max(0, std::min(rows - 1, lastRow) - firstRow + 1));
    shown.cells.resize(count);
    shown.overlays.resize(count);
    return count;
}

void TerminalView::overlaysOf(int line, const std::optional<std::vector<int>>& matches,
                              const std::pair<TerminalPosition, TerminalPosition>& selection,
                              std::vector<TerminalPainter::Overlay>& overlays) const {
    static const QColor matchColor(0x80, 0x6a, 0x00);
    static const QColor currentMatchColor(0xd0, 0x7a, 0x00);
    // The vector is reused from paint to paint. Its ranges run up to but not including their end:
    // a match at column 5 of length 3 is 5 to 8.
    overlays.clear();
    const int length = static_cast<int>(m_findText.size());
    if (matches) {
        for (int column : *matches)
            overlays.push_back({column, column + length, matchColor});
        if (m_currentMatch && m_currentMatch->line == line)
            overlays.push_back({m_currentMatch->column, m_currentMatch->column + length, currentMatchColor});
    }
    const auto [selectionStart, selectionEnd] = selection;
    if (selectionStart < selectionEnd && line >= selectionStart.line && line <= selectionEnd.line) {
        overlays.push_back({line == selectionStart.line ? selectionStart.column : 0,
                            line == selectionEnd.line ? selectionEnd.column : m_shown.columns,
                            m_painter.colors().selection});
    }
}

void TerminalView::paintCursor(QPainter& p) {
    const Shown& shown = m_shown;
    const TerminalPosition cursor = shown.cursor;
    const int row = cursor.line - topLine();
    // In a view scrolled back, the cursor's line may lie below the rows shown.
    if (row < 0 || row >= shown.rows) return;
    const QColor color = m_painter.colors().cursor;
    // Composed text takes the cursor's place and is shown even when the program has hidden the
    // cursor.
    if (!m_preedit.isEmpty()) {
        // The text being composed, underlined at the cursor.
        const QRectF rect = cellRect(cursor, static_cast<int>(m_preedit.size()));
        p.fillRect(rect, m_painter.colors().background);
        p.save();
        // At the size of the glyphs around it.
        const qreal scale = m_painter.glyphScale();
        p.translate(rect.topLeft());
        p.scale(scale, scale);
        p.setFont(m_painter.font());
        p.setPen(m_painter.colors().foreground);
        // The painter is scaled, so the rectangle is divided by the scale to cover the same
        // pixels: at 0.5, a width of 80 becomes 160.
        p.drawText(QRectF(QPointF(), rect.size() / scale), Qt::AlignLeft | Qt::AlignVCenter, m_preedit);
        p.restore();
        p.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), m_painter.colors().foreground);
        return;
    }
    // The blink phase counts only with the focus; without it a visible cursor is a steady outline.
    if (!shown.cursorVisible || (!m_cursorOn && hasFocus())) return;
    const TerminalCell& cell = shown.cursorCell;
    const QRectF rect = cellRect(cursor, std::max<int>(1, cell.width));
    if (!hasFocus()) {
        p.setPen(color);
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards, the one-pixel line falls within the cell and not across its edge.
        p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (shown.cursorShape) {
    case TerminalEmulator::CursorShape::block:
        // The fill hides the character painted with its row, so the cell is painted again on top,
        // with its own background colour and the cursor's.
        p.fillRect(rect, color);
        m_painter.paintCell(p, rect.topLeft(), cell, m_painter.backgroundOf(cell).rgb(), color.rgb());
        break;
    case TerminalEmulator::CursorShape::underline:
        p.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), color);
        break;
    case TerminalEmulator::CursorShape::bar:
        p.fillRect(QRectF(rect.left(), rect.top(), 2, rect.height()), color);
        break;
    }
}

// --- keys ---

bool TerminalView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key as a press and not start a
        // shortcut. Claimed keys are left to the base class, so the application's shortcuts can
        // still have them.
        if (m_claimedKeys && m_claimedKeys(key->keyCombination())) return QAbstractScrollArea::event(event);
        // Everything else belongs to the terminal: Control chords must reach shells and agents.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool) {
    return false; // Tab goes to the program
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is left out, so the exact comparisons below also hold for keys on the
    // number pad.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_C) {
        copy();
        return;
    }
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_V) {
        paste();
        return;
    }
    if (held == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // One line less than a page keeps a line in common: with 24 rows it moves by 23.
        const int step = std::max(1, verticalScrollBar()->pageStep() - 1);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (key == Qt::Key_PageUp ? -step : step));
        return;
    }
    const std::optional<TerminalKeys::Press> press = TerminalKeys::press(*event);
    if (!press) {
        // A key with neither a press nor text sends nothing, so it must not scroll the view to the
        // bottom either.
        if (event->text().isEmpty()) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        sendText(event->text());
    } else {
        sendKeyPress(*press);
    }
    scrollToBottom();
    // The cursor is shown while typing, and starting the timer again gives it a full interval
    // before it goes off.
    m_cursorOn = true;
    if (m_blink.isActive()) m_blink.start();
}

void TerminalView::sendKeyPress(const TerminalKeys::Press& press) {
    if (!m_emulator) return;
    if (press.key)
        m_emulator->sendKey(*press.key, press.modifiers);
    else
        m_emulator->sendCharacter(press.character, press.modifiers);
}

void TerminalView::sendText(const QString& text) {
    if (m_emulator) m_emulator->write(text.toUtf8());
}

// --- input methods ---

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // One event may both commit text and begin the next composition. The commit clears
    // `composing`, so a preedit in the same event counts as a new start. Text committed without a
    // composition is sent, but compositionCommitted is not emitted for it.
    bool composing = !m_preedit.isEmpty();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        if (composing) Q_EMIT compositionCommitted(commit);
        composing = false;
        sendText(commit);
        scrollToBottom();
    }
    const QString next = event->preeditString();
    if (!composing && !next.isEmpty()) Q_EMIT compositionStarted();
    m_preedit = next;
    viewport()->update();
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return m_emulator ? cellRect(m_emulator->cursor()).toRect() : QRect();
    case Qt::ImFont:
        return m_painter.font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        // There is no editable text to describe to the input method, so the position is 0 and the
        // surrounding text is empty.
        return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- mouse ---

bool TerminalView::reportsMouse(const QMouseEvent* event) const {
    // Shift keeps the mouse for the view, so text can be selected while a program has asked for
    // mouse events.
    return m_emulator && m_emulator->mouseMode() != TerminalEmulator::MouseMode::none &&
           !(event->modifiers() & Qt::ShiftModifier);
}

void TerminalView::moveReportedMouse(QPointF point, TerminalModifiers modifiers) {
    // This is the cell under the pointer, not the nearest edge as in positionAt, and its row
    // counts from the top of the viewport. Callers make sure that there is an emulator.
    const int row =
        std::clamp(static_cast<int>(point.y() / m_painter.cellHeight()), 0, m_emulator->rows() - 1);
    const int column =
        std::clamp(static_cast<int>(point.x() / m_painter.cellWidth()), 0, m_emulator->columns() - 1);
    m_emulator->mouseMove(row, column, modifiers);
}

void TerminalView::sendMouse(const QMouseEvent* event, bool pressed, bool moved) {
    const TerminalModifiers modifiers = TerminalKeys::modifiers(event->modifiers());
    // mouseButton takes no position, so the pointer has to be moved to its cell before the button
    // is reported.
    moveReportedMouse(event->position(), modifiers);
    if (moved) return;
    const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::MiddleButton ? 2 : 3;
    m_emulator->mouseButton(button, pressed, modifiers);
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    Q_EMIT focused();
    setFocus(Qt::MouseFocusReason);
    if (reportsMouse(event)) {
        sendMouse(event, true, false);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Where the platform has a primary selection, a middle click pastes that; elsewhere it
        // pastes the ordinary clipboard.
        const QString text =
            clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
        if (!text.isEmpty()) pasteText(text);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_emulator) return;
    const TerminalPosition at = positionAt(event->position());
    // Qt delivers the third click as a plain press, so it is told by its time and distance from
    // the double-click: 2 pixels across and 1 down still count, 2 and 2 do not.
    const bool tripleClick =
        m_lastDoubleClick.isValid() &&
        m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (event->position().toPoint() - m_doubleClickPoint).manhattanLength() < 4;
    // A fourth click then starts an ordinary selection again.
    m_lastDoubleClick.invalidate();
    m_unit = tripleClick ? Unit::line : Unit::character;
    // With both ends at one place a character selection is empty, so a mere click copies nothing;
    // by line, it already covers the whole line.
    m_anchor = at;
    m_extent = at;
    m_selecting = true;
    viewport()->update();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (reportsMouse(event)) {
        sendMouse(event, true, false);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_emulator) return;
    m_lastDoubleClick.start();
    m_doubleClickPoint = event->position().toPoint();
    m_unit = Unit::word;
    // positionAt goes to the nearest edge, so half a cell is taken off to get the cell under the
    // pointer: with cells 8 wide, x = 13 becomes 9 and gives column 1, not 2.
    const TerminalPosition at = positionAt(event->position() - QPointF(m_painter.cellWidth() / 2, 0));
    m_anchor = at;
    m_extent = at;
    m_selecting = true;
    viewport()->update();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (reportsMouse(event)) {
        const auto mode = m_emulator->mouseMode();
        if (mode == TerminalEmulator::MouseMode::move ||
            (mode == TerminalEmulator::MouseMode::drag && event->buttons() != Qt::NoButton))
            sendMouse(event, false, true);
        return;
    }
    if (!m_selecting || !(event->buttons() & Qt::LeftButton) || !m_emulator) return;
    // Each move above or below the viewport scrolls by one line. This comes before
    // extendSelection, so that positionAt already works with the new top line.
    if (event->position().y() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    if (event->position().y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    extendSelection(positionAt(event->position()));
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (reportsMouse(event)) {
        sendMouse(event, false, false);
        return;
    }
    if (!m_selecting || event->button() != Qt::LeftButton) return;
    m_selecting = false;
    copyTo(QClipboard::Selection);
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 40; // three lines a notch
    if (steps == 0) return;
    if (m_emulator && m_emulator->mouseMode() != TerminalEmulator::MouseMode::none &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        const TerminalModifiers modifiers = TerminalKeys::modifiers(event->modifiers());
        moveReportedMouse(event->position(), modifiers);
        // Here a notch is one press again: a delta of 240 is 6 steps and 2 presses, and a delta of
        // 40 still gives one. Buttons 4 and 5 stand for up and down and are sent without a
        // release.
        for (int i = 0; i < std::max(1, std::abs(steps) / 3); ++i)
            m_emulator->mouseButton(steps > 0 ? 4 : 5, true, modifiers);
        return;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    m_cursorOn = true;
    if (m_emulator) {
        m_emulator->focusChanged(true);
        if (m_emulator->cursorBlinks()) m_blink.start();
    }
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (m_emulator) m_emulator->focusChanged(false);
    m_blink.stop();
    viewport()->update();
}

// --- selection ---

void TerminalView::extendSelection(TerminalPosition to) {
    m_extent = to;
    viewport()->update();
}

std::pair<TerminalPosition, TerminalPosition> TerminalView::selectionRange() const {
    TerminalEmulator* emulator = m_emulator;
    if (!m_anchor || !emulator) return {};
    // The anchor stays where the mouse went down, so it comes after the extent when the drag goes
    // backwards.
    TerminalPosition start = std::min(*m_anchor, m_extent);
    TerminalPosition end = std::max(*m_anchor, m_extent);
    switch (m_unit) {
    case Unit::character:
        break;
    case Unit::line:
        start.column = 0;
        end.column = emulator->columns();
        break;
    case Unit::word: {
        // Both ends are widened over the line's text and then turned back into columns. In "cd
        // src/main.cpp", offset 6 goes back to 3 and forward to 15, the end of the text. `columns`
        // is read at that offset too, so it needs an entry beyond the last character.
        const TerminalLineText first = emulator->lineText(start.line);
        int offset = first.offsetOf(start.column);
        while (offset > 0 && offset <= first.text.size() && partOfWord(first.text.at(offset - 1)))
            --offset;
        start.column = first.columns[static_cast<size_t>(std::min<qsizetype>(offset, first.text.size()))];
        const TerminalLineText last = emulator->lineText(end.line);
        offset = last.offsetOf(end.column);
        while (offset < last.text.size() && partOfWord(last.text.at(offset)))
            ++offset;
        end.column =
            offset < last.text.size() ? last.columns[static_cast<size_t>(offset)] : last.columns.back();
        break;
    }
    }
    return {start, end};
}

QString TerminalView::selectedText() const {
    const auto [start, end] = selectionRange();
    if (!(start < end)) return {};
    // Without an emulator selectionRange gives two equal positions, so the return above also
    // guards this call.
    return m_emulator->text(start, end);
}

void TerminalView::selectAll() {
    if (!m_emulator) return;
    m_unit = Unit::character;
    m_anchor = TerminalPosition{0, 0};
    m_extent = TerminalPosition{m_emulator->lineCount() - 1, m_emulator->columns()};
    viewport()->update();
}

void TerminalView::clearSelection() {
    // Without an anchor there is no selection, whatever m_extent holds.
    m_anchor.reset();
    m_selecting = false;
    viewport()->update();
}

void TerminalView::copyTo(int mode) {
    const QString text = selectedText();
    // An empty selection leaves what is on the clipboard alone.
    if (text.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return;
    clipboard->setText(text, static_cast<QClipboard::Mode>(mode));
}

void TerminalView::copy() {
    copyTo(QClipboard::Clipboard);
}

void TerminalView::paste() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return;
    // The converter has the first say on the clipboard's data; plain text is used when it is not
    // set or returns nothing.
    QString text = m_pasteConverter ? m_pasteConverter(*data) : QString();
    if (text.isEmpty()) text = data->text();
    if (!text.isEmpty()) pasteText(text);
}

void TerminalView::pasteText(const QString& text) {
    if (!m_emulator) return;
    scrollToBottom();
    m_emulator->paste(text);
}

// --- find ---

void TerminalView::performFindAction(int action) {
    if (!m_findBar) {
        // Beside the viewport, not on it: while it shows, the terminal starts below it.
        m_findBar = new TerminalFindBar(this);
        m_findBar->hide();
        connect(m_findBar, &TerminalFindBar::textEdited, this, [this](const QString& text) {
            // Changed text makes the old match meaningless, so the search starts afresh from the
            // newest line.
            m_findText = text;
            m_currentMatch.reset();
            find(true);
        });
        connect(m_findBar, &TerminalFindBar::nextRequested, this, [this] { find(false); });
        connect(m_findBar, &TerminalFindBar::previousRequested, this, [this] { find(true); });
        connect(m_findBar, &TerminalFindBar::closed, this, [this] {
            m_findBar->hide();
            setViewportMargins(0, 0, 0, 0);
            m_currentMatch.reset();
            setFocus(Qt::OtherFocusReason);
            viewport()->update();
        });
    }
    // Next or previous with the bar hidden opens it and then searches for the text still in its
    // field.
    if (action == showFindBar || m_findBar->isHidden()) {
        m_findBar->show();
        layoutFindBar();
        m_findBar->focusField();
        m_findText = m_findBar->text();
        viewport()->update();
        if (action == showFindBar) return;
    }
    if (action == findNext) find(false);
    if (action == findPrevious) find(true);
}

void TerminalView::find(bool backward) {
    updateScrollBar(); // output may have arrived since the last frame
    m_findText = m_findBar ? m_findBar->text() : QString();
    TerminalEmulator* emulator = m_emulator;
    if (m_findText.isEmpty() || !emulator) {
        m_currentMatch.reset();
        if (m_findBar) m_findBar->showStatus({});
        viewport()->update();
        return;
    }
    // The first search looks back from the newest line; later ones step from the current match.
    const TerminalPosition from =
        m_currentMatch ? *m_currentMatch : TerminalPosition{emulator->lineCount() - 1, emulator->columns()};
    // Without a hit the current match is emptied, so the next search starts from the newest line
    // again.
    m_currentMatch = emulator->find(m_findText, from, m_currentMatch ? backward : true);
    // The text is non-empty here, which it can only be when the bar exists.
    m_findBar->showStatus(m_currentMatch ? QString() : tr("Not found"));
    if (m_currentMatch) {
        const int line = m_currentMatch->line;
        if (line < topLine() || line >= topLine() + emulator->rows())
            verticalScrollBar()->setValue(line - emulator->rows() / 2);
    }
    viewport()->update();
}

void TerminalView::layoutFindBar() {
    if (!m_findBar || m_findBar->isHidden()) return;
    // The bar takes a strip above the terminal's lines, which the terminal gives up: its program is
    // told of the rows that are left, so no line is drawn under the bar.
    const int height = m_findBar->sizeHint().height();
    // Margins are set only when they differ, as setting them resizes the viewport and leads back
    // here through resizeEvent. They come before setGeometry, which places the bar by the
    // viewport's new position.
    if (viewportMargins().top() != height) setViewportMargins(0, height, 0, 0);
    m_findBar->setGeometry(viewport()->x(), viewport()->y() - height, viewport()->width(), height);
}

void TerminalView::clearBuffer() {
    if (!m_emulator) return;
    // Moves the cursor home, erases the screen and erases the saved lines. The sequences go to the
    // emulator as if they were output; the program is not sent them.
    m_emulator->feed("\x1b[H\x1b[2J\x1b[3J");
    m_emulator->clearScrollback();
    // The lines that the selection and the match pointed to are gone.
    m_anchor.reset();
    m_currentMatch.reset();
    updateScrollBar();
    viewport()->update();
}

} // namespace corvask
