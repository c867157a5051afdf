#pragma once

#include "app/terminal/terminal_cell.h"

#include <QString>

#include <vector>

namespace corvask {

// A place in the whole text of a terminal: `line` counts from the oldest scroll-back line, the screen's
// rows follow the scroll-back.
struct TerminalPosition {
    int line = 0;
    int column = 0;
    friend bool operator==(const TerminalPosition&, const TerminalPosition&) = default;
    friend auto operator<=>(const TerminalPosition& a, const TerminalPosition& b) = default;
};

// One row of cells; `wrapped` when the text runs on into the next row (a soft wrap, not a line break).
struct TerminalLine {
    std::vector<TerminalCell> cells;
    bool wrapped = false;
};

// The text of a row with the column of each UTF-16 unit, so matches in the text map back to cells.
struct TerminalLineText {
    QString text;
    std::vector<int> columns; // one per UTF-16 unit of `text`, plus one past the end

    static TerminalLineText of(const TerminalCell* cells, int count);
    // First unit at or after `column` (text.size() when none).
    int offsetOf(int column) const;
};

} // namespace corvask
