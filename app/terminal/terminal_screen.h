#pragma once

#include "app/terminal/terminal_cell.h"

#include <vterm.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace corvask {

static_assert(sizeof(TerminalColor) == sizeof(VTermColor));

// The cells of a terminal, kept behind libvterm's state: what libvterm's own screen keeps, but with the
// rows in a ring, so a scroll of the whole width moves rows rather than cells, and a row that leaves the
// top is handed over whole rather than copied out cell by cell. Colours are kept as libvterm gives them.
// Not thread-safe: its owner serialises every call into libvterm.
class TerminalScreen {
  public:
    struct Callbacks {
        int (*moveCursor)(VTermPos pos, VTermPos oldPos, int visible, void* user) = nullptr;
        int (*property)(VTermProp prop, VTermValue* value, void* user) = nullptr;
        int (*bell)(void* user) = nullptr;
        // A row leaving the top of the main screen, its empty cells at the end cut off and the reverse
        // screen applied; its widths are not set, as they follow from the cells after them. Valid during
        // the call only.
        void (*pushLine)(const TerminalCell* cells, int count, void* user) = nullptr;
        // The line pushed last, back for a taller screen, in `columns` cells; false when there is none.
        bool (*popLine)(int columns, std::vector<TerminalCell>& cells, void* user) = nullptr;
    };

    TerminalScreen(VTerm* vt, const Callbacks& callbacks, void* user);
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // A colour as libvterm gives it, in a cell's bytes.
    static TerminalColor keptColor(const VTermColor& color) { return std::bit_cast<TerminalColor>(color); }

    // Printable ASCII written from `column` on in `row` with the pen, as libvterm would print it there:
    // the caller has made sure it neither reaches the last column nor lands on a double-width line.
    void writePlain(int row, int column, const char* text, int count);

    // The pen glyphs are written with, for pen codes carried out here rather than by libvterm.
    TerminalCell& currentPen() { return pen; }

    int rows() const { return rowCount; }
    int columns() const { return columnCount; }
    // A row's cells as they show: wide characters' widths, the reverse screen applied, colours as
    // libvterm's; what follows a cell's last character is left as it was.
    void readRow(int row, TerminalCell* out) const;
    bool reachesLastColumn(int row) const;
    // Whether libvterm's scroll region is known to be the whole screen: it scrolled the whole screen since
    // the last resize, and its owner has fed it nothing since that may set a region (see forgetRegion).
    bool regionIsWholeScreen() const { return wholeScreenRegion; }
    void forgetRegion() { wholeScreenRegion = false; }
    // A line feed on the bottom row while the region is the whole screen, carried out as libvterm carries
    // it out (the top row goes into the scroll-back): the cursor stays, and libvterm's line information
    // is left as it is, which the caller makes sure is plain on every row.
    void scrollWholeScreenUp();

    // Whether a row, or the one given, is of double width or height. libvterm makes a row so only through
    // its line information call, and a flood asks before every colour code it carries out here: no row is
    // looked at until one was made so, nor once a look found none.
    bool anyDoubleSizeRow();
    bool isDoubleSize(int row) const;
    bool isDoubleWidth(int row) const;

    // Rows changed since the last call ({-1, -1} when none).
    struct Rows {
        int first = -1;
        int last = -1;
    };
    Rows takeDamage();

  private:
    // In the rows kept here a cell's `width` byte says whether it is protected from a selective erase:
    // its width follows from the next cell, as in libvterm.
    struct Row {
        std::vector<TerminalCell> cells;
        // The cells from here on read as `blank`, whatever they hold: an erase to the end of the row
        // only moves this back, and a write fills the cells it skips. A flood erases every row it
        // scrolls in, which cost more than anything else it did.
        int written = 0;
        TerminalCell blank{};
        TerminalCell& operator[](size_t i) { return cells[i]; }
        const TerminalCell& operator[](size_t i) const { return cells[i]; }
        const TerminalCell& read(int column) const {
            return column < written ? cells[static_cast<size_t>(column)] : blank;
        }
        // The cells before `end` made to hold what they read as.
        void fillTo(int end) {
            if (end <= written) return;
            std::fill(cells.begin() + written, cells.begin() + end, blank);
            written = end;
        }
        // The cells [from, end) are about to be written whole: only those before them are filled.
        void writing(int from, int end) {
            fillTo(from);
            written = std::max(written, end);
        }
    };
    struct Buffer {
        std::vector<Row> rows;
        int top = 0; // the ring's first row
    };
    struct StateCallbacks;

    Row& row(int index) { return current->rows[static_cast<size_t>(ringIndex(index))]; }
    const Row& row(int index) const { return current->rows[static_cast<size_t>(ringIndex(index))]; }
    int ringIndex(int index) const {
        const int n = static_cast<int>(current->rows.size());
        const int at = current->top + index;
        return at >= n ? at - n : at;
    }
    // A cell to write.
    TerminalCell* cellAt(int rowIndex, int column) {
        if (rowIndex < 0 || rowIndex >= rowCount || column < 0 || column >= columnCount) return nullptr;
        Row& cells = row(rowIndex);
        cells.fillTo(column + 1);
        return &cells[static_cast<size_t>(column)];
    }
    bool isPrimary() const { return current == &primary; }
    void damage(int firstRow, int endRow);
    void damageAll() { damage(0, rowCount); }
    void eraseRect(VTermRect rect, bool selective);
    void moveRect(VTermRect dest, VTermRect src);
    void rotateRows(int first, int end, int by);
    void swapRows(int a, int b);
    void pushRow(int index);
    bool popIntoTop();
    void resizeBuffer(Buffer& buffer, int rows, int columns);
    void resize(int rows, int columns, VTermPos* delta);
    void setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before);

    VTermState* state;
    Callbacks listener;
    void* user;
    int rowCount;
    int columnCount;
    int stateRows; // the state's rows, ahead of ours during a resize
    Buffer primary;
    Buffer alternate;
    Buffer* current = &primary;
    TerminalCell pen; // the attributes and colours glyphs are written with
    bool reverseScreen = false;
    bool wholeScreenRegion = false;
    bool doubleSizeRowsMayShow = false;
    Rows damaged;
};

} // namespace corvask
