/*
 * Packs a row of cells into a compact form, unpacks it again, and separately turns cells into text
 * that can be searched. Packing stores a style only where it changes and extra characters only
 * where a cell has them. Both lists are in ascending column order, which lets cellsInto() rebuild
 * the row in one pass.
 */
#include "app/terminal/terminal_line.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace corvask {

namespace {

// The attributes and both colours, taken as the twelve bytes they are: field by field, the attributes'
// bits cost more than the rest of a push.
static_assert(offsetof(TerminalCell, foreground) == offsetof(TerminalCell, attributes) + 4);
static_assert(offsetof(TerminalCell, background) == offsetof(TerminalCell, attributes) + 8);

quint32 attributeBytes(const TerminalCell& cell) {
    quint32 bytes;
    std::memcpy(&bytes, &cell.attributes, sizeof bytes);
    return bytes;
}

// Eight bytes from `foreground` on take in `background` too, which the asserts above place right
// behind it.
quint64 colourBytes(const TerminalCell& cell) {
    quint64 bytes;
    std::memcpy(&bytes, &cell.foreground, sizeof bytes);
    return bytes;
}

} // namespace

// Leaves `wrapped` as it was. Clearing the vectors keeps their storage for reuse.
void TerminalLine::assign(const TerminalCell* cells, int count) {
    firsts.resize(static_cast<size_t>(count));
    styles.clear();
    marks.clear();
    if (count == 0) return;
    char32_t* first = firsts.data();
    char32_t anyMarks = 0;
    // The inverse can never equal the first cell's attributes, so column 0 always opens a style.
    // cellsInto() depends on this when it reads styles[0] unchecked.
    quint32 attributes = ~attributeBytes(cells[0]);
    quint64 colours = 0;
    for (int column = 0; column < count; ++column) {
        const TerminalCell& cell = cells[column];
        first[column] = cell.chars[0];
        anyMarks |= cell.chars[1];
        const quint32 attributesNow = attributeBytes(cell);
        const quint64 coloursNow = colourBytes(cell);
        if (((attributesNow ^ attributes) | (coloursNow ^ colours)) != 0) [[unlikely]] {
            styles.push_back({column, cell.attributes, cell.foreground, cell.background});
            attributes = attributesNow;
            colours = coloursNow;
        }
    }
    // The second characters were or-ed together, so zero means no cell has more than one and the
    // second pass can be skipped.
    if (!anyMarks) return;
    for (int column = 0; column < count; ++column) {
        const TerminalCell& cell = cells[column];
        if (cell.chars[0] != 0 && cell.chars[1] != 0) {
            Marks& more = marks.emplace_back();
            more.column = column;
            std::copy(cell.chars.begin() + 1, cell.chars.end(), more.chars.begin());
        }
    }
}

void TerminalLine::prefetch() const {
    constexpr size_t cacheLine = 64;
    const auto warm = [](const void* data, size_t bytes) {
        for (size_t at = 0; at < bytes; at += cacheLine)
            __builtin_prefetch(static_cast<const char*>(data) + at, 1);
    };
    // Goes by capacity, not size, as the next row may be longer than the one held.
    warm(firsts.data(), firsts.capacity() * sizeof(char32_t));
    warm(styles.data(), styles.capacity() * sizeof(Style));
}

void TerminalLine::cellsInto(std::vector<TerminalCell>& out, int count) const {
    count = std::clamp(count, 0, size());
    out.resize(static_cast<size_t>(count));
    size_t style = 0;
    size_t mark = 0;
    for (int column = 0; column < count; ++column) {
        // Moves to the last style starting at or before this column: with styles from 0 and 5,
        // column 4 uses the first and column 5 the second.
        while (style + 1 < styles.size() && styles[style + 1].from <= column)
            ++style;
        TerminalCell& cell = out[static_cast<size_t>(column)];
        cell.chars = {};
        cell.chars[0] = firsts[static_cast<size_t>(column)];
        if (mark < marks.size() && marks[mark].column == column) {
            std::copy(marks[mark].chars.begin(), marks[mark].chars.end(), cell.chars.begin() + 1);
            ++mark;
        }
        // Looks at the whole row, not just `count` cells, so a wide character in the last copied
        // column still gets width 2.
        const bool wide =
            column + 1 < size() && firsts[static_cast<size_t>(column) + 1] == TerminalCell::wideContinuation;
        cell.width = wide ? 2 : 1;
        cell.attributes = styles[style].attributes;
        cell.foreground = styles[style].foreground;
        cell.background = styles[style].background;
    }
}

// Trailing blanks are dropped, inner empty cells become spaces: 'a', empty, 'b', ' ' gives "a b"
// with columns 0, 1, 2 and the end 3.
TerminalLineText TerminalLineText::of(const TerminalCell* cells, int count) {
    TerminalLineText out;
    int last = count;
    while (last > 0 && (cells[last - 1].chars[0] == 0 || cells[last - 1].chars[0] == ' '))
        --last;
    out.text.reserve(last);
    for (int column = 0; column < last; ++column) {
        const TerminalCell& cell = cells[column];
        if (cell.chars[0] == TerminalCell::wideContinuation) continue; // right half of a wide character
        if (cell.chars[0] == 0) {
            out.text.append(QLatin1Char(' '));
            out.columns.push_back(column);
            continue;
        }
        for (const char32_t code : cell.chars) {
            if (code == 0) break;
            out.text.append(QString::fromUcs4(&code, 1));
            out.columns.push_back(column);
            // Such a character takes two UTF-16 units, and both map to its column.
            if (code > 0xffff) out.columns.push_back(column);
        }
    }
    out.columns.push_back(last);
    return out;
}

// The search leaves out the end entry, so a column past the text gives text.size(). `columns` must
// hold at least that entry, as of() ensures.
int TerminalLineText::offsetOf(int column) const {
    const auto found = std::lower_bound(columns.begin(), columns.end() - 1, column);
    return static_cast<int>(found - columns.begin());
}

} // namespace corvask
