#pragma once

#include "kit/terminalstyle/rgb.h"
#include "kit/terminalstyle/terminal_color_slot.h"

#include <array>

namespace corvask {

// A complete palette: what a terminal view is given.
struct TerminalColors {
    using Ansi = std::array<RGB, 16>; // the count is part of the type, so no palette can hold another

    RGB background;
    RGB foreground;
    RGB cursor;
    RGB selection;
    Ansi ansi;

    // The colour of a slot; an ANSI index outside 0-15 stops the program.
    RGB color(const TerminalColorSlot& slot) const;
    void setColor(const TerminalColorSlot& slot, const RGB& color);

    // The built-in palettes.
    static const TerminalColors& dark();
    static const TerminalColors& light();
    static const TerminalColors& defaults(bool dark) { return dark ? TerminalColors::dark() : light(); }

    friend bool operator==(const TerminalColors&, const TerminalColors&) = default;
};

} // namespace corvask
