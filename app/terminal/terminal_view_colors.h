#pragma once

#include "app/terminal/terminal_palette.h"

#include <QColor>

#include <array>

namespace corvask {

// The colours a terminal view draws with; indexed colours 16 to 255 and true colours come from the program.
struct TerminalViewColors {
    QColor background = QColor::fromRgb(defaultBackground);
    QColor foreground = QColor::fromRgb(defaultForeground);
    QColor cursor = QColor::fromRgb(defaultForeground);
    QColor selection{0x3a, 0x5a, 0x8c};
    std::array<QColor, 16> ansi = [] {
        std::array<QColor, 16> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = QColor::fromRgb(defaultAnsiColors[i]);
        return out;
    }();

    friend bool operator==(const TerminalViewColors&, const TerminalViewColors&) = default;
};

} // namespace corvask
