/*
 * Keeps the cells of a terminal screen, primary and alternate, by answering the callbacks of
 * libvterm's state layer. Glyphs, erases and moves change the buffer `current` points to and widen
 * the range of damaged rows, which `takeDamage` hands out and clears. Rows sit in a ring, and a
 * row stores cells only up to `written`; the rest read as its `blank`, so scrolling and clearing
 * need not touch every cell. Rows leaving the top of the primary screen go to the listener's
 * scroll-back, and a taller screen takes them back.
 */
#include "app/terminal/terminal_screen.h"

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

constexpr char32_t noChar = 0;

// The right half of a wide character; its marks would never be read.
void makeRightHalf(TerminalCell& cell) {
    cell.chars[0] = TerminalCell::wideContinuation;
    cell.chars[1] = noChar;
}

} // namespace

// Returning 1 tells libvterm that the event is dealt with. For a scroll this matters: otherwise it
// would follow up with moves and erases of its own.
struct TerminalScreen::StateCallbacks {
    static TerminalScreen* of(void* user) { return static_cast<TerminalScreen*>(user); }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        TerminalScreen* self = of(user);
        TerminalCell* cell = self->cellAt(pos.row, pos.col);
        if (!cell) return 0;
        int i = 0;
        // The glyph's characters end at a zero. Combining marks beyond `maxChars` are dropped, and
        // a full cell has no terminator, so readers must stop at `maxChars` as well.
        for (; i < TerminalCell::maxChars && info->chars[i]; ++i)
            cell->chars[static_cast<size_t>(i)] = info->chars[i];
        if (i > 0) {
            cell->attributes = self->pen.attributes;
            cell->foreground = self->pen.foreground;
            cell->background = self->pen.background;
        }
        if (i < TerminalCell::maxChars) cell->chars[static_cast<size_t>(i)] = noChar;
        for (int column = 1; column < info->width; ++column)
            if (TerminalCell* half = self->cellAt(pos.row, pos.col + column)) makeRightHalf(*half);
        // In a stored cell `width` holds the protected flag, not the columns taken: `eraseRect`
        // tests it for selective erases, and `readRow` replaces it with 1 or 2.
        cell->width = info->protected_cell;
        cell->attributes.doubleWidthLine = info->dwl;
        cell->attributes.doubleHeightLine = info->dhl;
        self->damage(pos.row, pos.row + 1);
        return 1;
    }

    static int moveCursor(VTermPos pos, VTermPos oldPos, int visible, void* user) {
        TerminalScreen* self = of(user);
        return self->listener.moveCursor ? self->listener.moveCursor(pos, oldPos, visible, self->user) : 1;
    }

    static int scrollRect(VTermRect rect, int down, int right, void* user) {
        TerminalScreen* self = of(user);
        // Nothing but a region of the whole screen scrolls all of it.
        if (rect.start_row == 0 && rect.end_row == self->rowCount && rect.start_col == 0 &&
            rect.end_col == self->columnCount)
            self->wholeScreenRegion = true;
        // Splits the scroll into a `moveRect` for what stays and an `erase` for the strip left
        // bare, in that order. A positive `down` moves the content up.
        vterm_scroll_rect(rect, down, right, &moveRect, &erase, user);
        self->damage(rect.start_row, rect.end_row);
        return 1;
    }

    static int moveRect(VTermRect dest, VTermRect src, void* user) {
        of(user)->moveRect(dest, src);
        of(user)->damage(dest.start_row, dest.end_row);
        return 1;
    }

    static int erase(VTermRect rect, int selective, void* user) {
        of(user)->eraseRect(rect, selective != 0);
        of(user)->damage(rect.start_row, rect.end_row);
        return 1;
    }

    static int initPen(void*) { return 1; }

    static int setPenAttribute(VTermAttr attribute, VTermValue* value, void* user) {
        TerminalCell::Attributes& a = of(user)->pen.attributes;
        switch (attribute) {
        case VTERM_ATTR_BOLD:
            a.bold = value->boolean;
            return 1;
        case VTERM_ATTR_UNDERLINE:
            a.underline = static_cast<unsigned int>(value->number);
            return 1;
        case VTERM_ATTR_ITALIC:
            a.italic = value->boolean;
            return 1;
        case VTERM_ATTR_BLINK:
            a.blink = value->boolean;
            return 1;
        case VTERM_ATTR_REVERSE:
            a.reverse = value->boolean;
            return 1;
        case VTERM_ATTR_STRIKE:
            a.strike = value->boolean;
            return 1;
        case VTERM_ATTR_FONT:
            a.font = static_cast<unsigned int>(value->number);
            return 1;
        case VTERM_ATTR_FOREGROUND:
            of(user)->pen.foreground = keptColor(value->color);
            return 1;
        case VTERM_ATTR_BACKGROUND:
            of(user)->pen.background = keptColor(value->color);
            return 1;
        default:
            return 0;
        }
    }

    static int setProperty(VTermProp prop, VTermValue* value, void* user) {
        TerminalScreen* self = of(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->current = value->boolean ? &self->alternate : &self->primary;
            // Turning it on erases the screen, which marks it.
            if (!value->boolean) self->damageAll();
        } else if (prop == VTERM_PROP_REVERSE) {
            // The stored cells stay as they are; `readRow` applies the flag, so each row looks
            // different at once.
            self->reverseScreen = value->boolean;
            self->damageAll();
        }
        // Passed on after the switch above, so a listener that reads the screen from here finds
        // the new buffer and flag.
        return self->listener.property ? self->listener.property(prop, value, self->user) : 1;
    }

    static int bell(void* user) {
        TerminalScreen* self = of(user);
        return self->listener.bell ? self->listener.bell(self->user) : 1;
    }

    static int resize(int rows, int columns, VTermPos* delta, void* user) {
        of(user)->resize(rows, columns, delta);
        return 1;
    }

    static int setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user) {
        of(user)->setLineInfo(row, now, before);
        return 1;
    }
};

// The callbacks are set last, once both buffers have their rows. libvterm keeps the pointers to
// the callback table and to this object, so the table is static and the screen must stay at its
// address while the state uses it.
TerminalScreen::TerminalScreen(VTerm* vt, const Callbacks& callbacks, void* userIn)
    : state(vterm_obtain_state(vt)), listener(callbacks), user(userIn) {
    static const VTermStateCallbacks stateCallbacks = {
        &StateCallbacks::putGlyph,        &StateCallbacks::moveCursor,  &StateCallbacks::scrollRect,
        &StateCallbacks::moveRect,        &StateCallbacks::erase,       &StateCallbacks::initPen,
        &StateCallbacks::setPenAttribute, &StateCallbacks::setProperty, &StateCallbacks::bell,
        &StateCallbacks::resize,          &StateCallbacks::setLineInfo,
    };
    vterm_get_size(vt, &rowCount, &columnCount);
    stateRows = rowCount;
    // As libvterm's screen starts: every cell zero, colours included, until the state's reset erases.
    pen = TerminalCell{};
    pen.width = 0;
    resizeBuffer(primary, rowCount, columnCount);
    resizeBuffer(alternate, rowCount, columnCount);
    vterm_state_set_callbacks(state, &stateCallbacks, this);
}

// `out` needs room for `columnCount` cells. A cell is wide when its right neighbour is a
// continuation; the continuation itself is given width 1. The reversed screen is applied to the
// copy alone.
void TerminalScreen::readRow(int rowIndex, TerminalCell* out) const {
    const Row& cells = row(rowIndex);
    for (int column = 0; column < columnCount; ++column) {
        TerminalCell& cell = out[column];
        cell = cells.read(column);
        const bool wide =
            column + 1 < columnCount && cells.read(column + 1).chars[0] == TerminalCell::wideContinuation;
        cell.width = wide ? 2 : 1;
        cell.attributes.reverse ^= reverseScreen;
    }
}

// The right half of a wide character counts as well, since its mark differs from `noChar`.
bool TerminalScreen::reachesLastColumn(int rowIndex) const {
    return row(rowIndex).read(columnCount - 1).chars[0] != noChar;
}

// A shortcut for text of one byte and one column per character, past libvterm's glyph callback. A
// range that does not fit the row is ignored whole, and the cursor is not moved.
void TerminalScreen::writePlain(int rowIndex, int column, const char* text, int count) {
    if (rowIndex < 0 || rowIndex >= rowCount || column < 0 || count <= 0 || column + count > columnCount)
        return;
    TerminalCell::Attributes attributes = pen.attributes;
    attributes.doubleWidthLine = 0;
    attributes.doubleHeightLine = 0;
    Row& cells = row(rowIndex);
    cells.writing(column, column + count);
    TerminalCell* cell = &cells[static_cast<size_t>(column)];
    // Taken apart first: the cells written could be the pen, as far as the compiler knows.
    const TerminalColor foreground = pen.foreground;
    const TerminalColor background = pen.background;
    for (int i = 0; i < count; ++i) {
        // As a glyph is put: what follows its end is left as it was.
        cell[i].chars[0] = static_cast<unsigned char>(text[i]);
        cell[i].chars[1] = noChar;
        cell[i].attributes = attributes;
        cell[i].foreground = foreground;
        cell[i].background = background;
        cell[i].width = 0; // not protected
    }
    damage(rowIndex, rowIndex + 1);
}

// Takes the same way as a scroll from libvterm, so the top row of the primary screen reaches the
// scroll-back here too.
void TerminalScreen::scrollWholeScreenUp() {
    StateCallbacks::scrollRect(VTermRect{0, rowCount, 0, columnCount}, 1, 0, this);
}

TerminalScreen::Rows TerminalScreen::takeDamage() {
    return std::exchange(damaged, {});
}

// Grows one range, with `last` inclusive: rows 3 to 4 and then row 10 leave 3 to 10 damaged, the
// rows between included.
void TerminalScreen::damage(int firstRow, int endRow) {
    if (endRow <= firstRow) return;
    damaged.first = damaged.first < 0 ? firstRow : std::min(damaged.first, firstRow);
    damaged.last = std::max(damaged.last, endRow - 1);
}

void TerminalScreen::eraseRect(VTermRect rect, bool selective) {
    // While a resize runs, libvterm may already have fewer rows than the buffers, and line info
    // exists only for those. Going from 30 rows to 20, a scroll may erase rows 25 to 29; they are
    // skipped here and cut off afterwards.
    const int endRow = std::min({rect.end_row, stateRows, rowCount});
    const int startColumn = std::max(rect.start_col, 0);
    const int endColumn = std::min(rect.end_col, columnCount);
    if (startColumn >= endColumn) return;
    // libvterm 0.1.4 erases with the whole pen, not its colours alone.
    TerminalCell blank = pen;
    blank.chars = {};
    blank.width = 0;
    for (int r = std::max(rect.start_row, 0); r < endRow; ++r) {
        const VTermLineInfo* info = vterm_state_get_lineinfo(state, r);
        blank.attributes.doubleWidthLine = info->doublewidth;
        blank.attributes.doubleHeightLine = info->doubleheight;
        Row& cells = row(r);
        const auto at = [&](int column) { return cells.cells.begin() + column; };
        if (selective) {
            // Cells not stored yet are filled in first, so that the test below reads real cells.
            // Those with the protected flag survive.
            cells.fillTo(endColumn);
            std::replace_if(
                at(startColumn), at(endColumn), [](const TerminalCell& cell) { return cell.width == 0; },
                blank);
        } else if (endColumn < columnCount) {
            cells.writing(startColumn, endColumn);
            std::fill(at(startColumn), at(endColumn), blank);
        } else {
            // To the end of the row: the cells it erases read as the blank from then on.
            cells.fillTo(startColumn);
            cells.blank = blank;
            cells.written = startColumn;
        }
    }
}

void TerminalScreen::moveRect(VTermRect dest, VTermRect src) {
    const bool wholeWidth = dest.start_col == 0 && dest.end_col == columnCount && src.start_col == 0 &&
                            src.end_col == columnCount;
    // The rows about to be overwritten are saved before the rotation. Only a move to the top of
    // the primary screen over the full width feeds the scroll-back, so regions lower down and the
    // alternate screen leave it alone.
    if (wholeWidth && dest.start_row == 0 && isPrimary() && listener.pushLine)
        for (int r = 0; r < src.start_row; ++r)
            pushRow(r);
    const int down = src.start_row - dest.start_row;
    if (wholeWidth) {
        // Rows the move leaves behind are erased next, so the rows it overwrites can take their place.
        if (down > 0)
            rotateRows(dest.start_row, src.end_row, down);
        else if (down < 0)
            rotateRows(src.start_row, dest.end_row, dest.end_row - src.start_row + down);
        return;
    }
    const int columns = src.end_col - src.start_col;
    if (columns <= 0) return;
    // Content moving down is copied from the bottom row up, so that no source row is overwritten
    // before it is read. An overlap within one row is left to memmove.
    const int first = down < 0 ? dest.end_row - 1 : dest.start_row;
    const int end = down < 0 ? dest.start_row - 1 : dest.end_row;
    const int step = down < 0 ? -1 : 1;
    for (int r = first; r != end; r += step) {
        // memmove sees stored cells only, so blanks at the end of either row are written out
        // first.
        row(r + down).fillTo(src.end_col);
        row(r).fillTo(dest.end_col);
        std::memmove(&row(r)[static_cast<size_t>(dest.start_col)],
                     &row(r + down)[static_cast<size_t>(src.start_col)],
                     sizeof(TerminalCell) * static_cast<size_t>(columns));
    }
}

// Rows [first, end) turned so that the row `by` below `first` comes first.
void TerminalScreen::rotateRows(int first, int end, int by) {
    if (by <= 0 || by >= end - first) return;
    if (first == 0 && end == rowCount) {
        // A full turn only moves the start of the ring; no row is touched.
        current->top = ringIndex(by);
        return;
    }
    const auto reverse = [this](int a, int b) {
        for (--b; a < b; ++a, --b)
            swapRows(a, b);
    };
    // Three reversals make the turn in place: A B C D E by 2 becomes B A C D E, then B A E D C,
    // then C D E A B.
    reverse(first, first + by);
    reverse(first + by, end);
    reverse(first, end);
}

void TerminalScreen::swapRows(int a, int b) {
    std::swap(row(a), row(b));
}

void TerminalScreen::pushRow(int index) {
    Row& cells = row(index);
    // Cells without a character at the end are left out, whatever their colours, so an empty row
    // is pushed with length 0.
    int used = std::min(cells.written, columnCount);
    while (used > 0 && cells[static_cast<size_t>(used) - 1].chars[0] == noChar)
        --used;
    // Fixed into the cells because the scroll-back is not read through `readRow`. `popIntoTop`
    // takes it out again.
    if (reverseScreen)
        for (int column = 0; column < used; ++column)
            cells[static_cast<size_t>(column)].attributes.reverse ^= 1;
    // The row keeps its storage, which the next writes find in the cache, and is erased before it shows:
    // the scroll-back's own is cold by the time a flood reuses it.
    listener.pushLine(cells.cells.data(), used, user);
}

// A line of the scroll-back back on top of a taller screen, the rest moved down.
bool TerminalScreen::popIntoTop() {
    std::vector<TerminalCell> line(static_cast<size_t>(columnCount));
    // Asked before anything moves: with no line to give, the screen stays as it was.
    if (!listener.popLine || !listener.popLine(columnCount, line, user)) return false;
    line.resize(static_cast<size_t>(columnCount));
    StateCallbacks::scrollRect(VTermRect{0, rowCount, 0, columnCount}, -1, 0, this);
    Row& top = row(0);
    top.fillTo(columnCount);
    // Steps over the right half of a wide character; the minimum of 1 keeps the loop moving on a
    // cell of width 0.
    for (int column = 0; column < columnCount; column += std::max<int>(line[size_t(column)].width, 1)) {
        const TerminalCell& from = line[static_cast<size_t>(column)];
        TerminalCell& cell = top[static_cast<size_t>(column)];
        for (size_t i = 0; i < from.chars.size(); ++i) {
            cell.chars[i] = from.chars[i];
            if (from.chars[i] == noChar) break;
        }
        // The size marks belong to the screen row the line lands in, so they outlast the copied
        // attributes.
        const auto dwl = cell.attributes.doubleWidthLine;
        const auto dhl = cell.attributes.doubleHeightLine;
        cell.attributes = from.attributes;
        // With the screen reversed, a plain cell was pushed as reversed, becomes plain again here,
        // and is shown reversed by `readRow`.
        cell.attributes.reverse ^= reverseScreen;
        cell.attributes.doubleWidthLine = dwl;
        cell.attributes.doubleHeightLine = dhl;
        cell.foreground = from.foreground;
        cell.background = from.background;
        if (from.width == 2 && column + 1 < columnCount) makeRightHalf(top[static_cast<size_t>(column) + 1]);
    }
    return true;
}

// Cells are kept at their row and column; new ones take the pen.
void TerminalScreen::resizeBuffer(Buffer& buffer, int rows, int columns) {
    std::vector<Row> rowsNow(static_cast<size_t>(rows));
    const int oldRows = static_cast<int>(buffer.rows.size());
    TerminalCell fresh = pen;
    fresh.chars[0] = noChar;
    for (int r = 0; r < rows; ++r) {
        Row& cells = rowsNow[static_cast<size_t>(r)];
        if (r < oldRows) {
            const int n = oldRows;
            const int at = buffer.top + r;
            // Rows are taken in screen order from the ring, which then starts at 0 again. With 24
            // rows and `top` 5, screen row 20 is at 25 - 24 = 1.
            cells = std::move(buffer.rows[static_cast<size_t>(at >= n ? at - n : at)]);
            // Before the width changes, so that unwritten cells keep their row's own blank and
            // only added columns take `fresh`.
            cells.fillTo(static_cast<int>(cells.cells.size()));
            cells.written = columns;
        } else {
            cells.blank = fresh;
            cells.written = 0;
        }
        cells.cells.resize(static_cast<size_t>(columns), fresh);
    }
    buffer.rows = std::move(rowsNow);
    buffer.top = 0;
}

// `delta` tells libvterm how far the cursor's row moved. With the alternate screen up, both
// buffers are just cut or extended at the bottom, and the scroll-back stays untouched.
void TerminalScreen::resize(int rows, int columns, VTermPos* delta) {
    stateRows = rows;
    const bool onAlternate = !isPrimary();
    if (!onAlternate && rows < rowCount) {
        // The rows a shorter screen cuts off below the cursor go if blank; the rest push the top out.
        VTermPos cursor{};
        vterm_state_get_cursorpos(state, &cursor);
        int r = rowCount - 1;
        for (; r >= rows; --r) {
            const Row& cells = row(r);
            const bool blank =
                std::all_of(cells.cells.begin(), cells.cells.begin() + std::min(cells.written, columnCount),
                            [](const TerminalCell& c) { return c.chars[0] == noChar; });
            // The cursor's row is kept even when blank.
            if (!blank || cursor.row == r) break;
        }
        const int firstBlank = r + 1;
        if (firstBlank > rows) {
            // Done at the old size, while the rows are still there to push. From 24 rows to 20
            // with text down to row 21, `firstBlank` is 22: two rows go to the scroll-back and the
            // cursor moves up two.
            StateCallbacks::scrollRect(VTermRect{0, rowCount, 0, columnCount}, firstBlank - rows, 0, this);
            delta->row -= firstBlank - rows;
        }
    }
    const int oldRows = rowCount;
    resizeBuffer(primary, rows, columns);
    resizeBuffer(alternate, rows, columns);
    rowCount = rows;
    columnCount = columns;
    // After the new size is set, since lines are popped at the new width. Each one pushes an added
    // blank row off the bottom, and the first failure ends it.
    if (!onAlternate)
        for (int more = rows - oldRows; more > 0 && popIntoTop(); --more)
            ++delta->row;
    damageAll();
    wholeScreenRegion = false; // learnt afresh on the new screen
}

// The flag is a hint: false is certain, true means a row may be double-sized. A scan that finds
// none clears it, which spares later calls the line info until `setLineInfo` raises it again.
bool TerminalScreen::anyDoubleSizeRow() {
    if (!doubleSizeRowsMayShow) return false;
    for (int r = 0; r < rowCount; ++r)
        if (isDoubleSize(r)) return true;
    doubleSizeRowsMayShow = false;
    return false;
}

bool TerminalScreen::isDoubleSize(int rowIndex) const {
    if (!doubleSizeRowsMayShow) return false;
    const VTermLineInfo* info = vterm_state_get_lineinfo(state, rowIndex);
    return info->doublewidth || info->doubleheight;
}

bool TerminalScreen::isDoubleWidth(int rowIndex) const {
    return doubleSizeRowsMayShow && vterm_state_get_lineinfo(state, rowIndex)->doublewidth;
}

void TerminalScreen::setLineInfo(int rowIndex, const VTermLineInfo* now, const VTermLineInfo* before) {
    if (now->doublewidth || now->doubleheight) doubleSizeRowsMayShow = true;
    if (now->doublewidth == before->doublewidth && now->doubleheight == before->doubleheight) return;
    // All cells have to be stored before the loop, as it marks cells and leaves the row's blank
    // alone.
    row(rowIndex).fillTo(columnCount);
    for (TerminalCell& cell : row(rowIndex).cells) {
        cell.attributes.doubleWidthLine = now->doublewidth;
        cell.attributes.doubleHeightLine = now->doubleheight;
    }
    damage(rowIndex, rowIndex + 1);
    // A double-width row shows half as many columns, so of 80 columns those from 40 on are
    // cleared.
    if (now->doublewidth) eraseRect(VTermRect{rowIndex, rowIndex + 1, columnCount / 2, columnCount}, false);
}

} // namespace corvask
