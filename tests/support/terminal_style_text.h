#pragma once

#include "kit/terminalstyle/terminal_style.h"

#include <QString>

namespace corvask::testing {

// One line per colour map, font and size, so a style compares readably in a test failure:
// "background=#111111 ansi3=#FF0000 | dark: background=#000000 | font=Fira Code | size=13.5".
// Absent parts are left out; "none" stands for an absent style.
QString describe(const TerminalColorMap& colors);
QString describe(const TerminalStyle& style);
QString describe(const std::optional<TerminalStyle>& style);

} // namespace corvask::testing
