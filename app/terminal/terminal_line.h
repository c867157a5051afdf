#pragma once

#include "app/terminal/terminal_cell.h"

#include <QString>

#include <array>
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

// One row of cells, kept small: a flood pushes thousands of rows a second into the scroll-back, and most
// of their cells hold one character in the style of the cell before. A cell's width follows from the
// next, and what follows its last character is not kept. `wrapped` when the text runs on into the next
// row (a soft wrap, not a line break).
class TerminalLine {
  public:
    void assign(const TerminalCell* cells, int count);
    int size() const { return static_cast<int>(firsts.size()); }
    // The first `count` cells (at most size()) into `out`, which is resized to hold them.
    void cellsInto(std::vector<TerminalCell>& out, int count) const;
    // Asks the cache for the storage an assign() will write: a flood reuses the oldest line's, which is
    // long out of the cache, and waiting for it on each write cost more than all the rest of the push.
    void prefetch() const;

    bool wrapped = false;

  private:
    struct Style {
        int from = 0;
        TerminalCell::Attributes attributes;
        TerminalColor foreground;
        TerminalColor background;
    };
    struct Marks {
        int column = 0;
        std::array<char32_t, TerminalCell::maxChars - 1> chars{};
    };

    std::vector<char32_t> firsts; // each cell's first character
    std::vector<Style> styles;    // each from its column on
    std::vector<Marks> marks;     // of cells holding more than one character, by column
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
