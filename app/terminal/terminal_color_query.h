#pragma once

#include "app/terminal/terminal_palette.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace corvask {

// xterm's colour queries: a string (OSC) whose body asks for the foreground ("10;?"), the background
// ("11;?"), the cursor ("12;?") or colours of the palette ("4;1;?;2;?"), answered as xterm answers them.
class TerminalColorQuery {
  public:
    // The colours the terminal shows now, as 0xRRGGBB.
    struct Colors {
        quint32 foreground = defaultForeground;
        quint32 background = defaultBackground;
        quint32 cursor = defaultForeground;
        std::array<quint32, 16> ansi = defaultAnsiColors;
    };

    // Longer bodies are no queries of ours: a scanner keeps no more of a string.
    static constexpr qsizetype longestBody = 32;

    // Whether the body only asks: one that sets a colour, or is any other string, is not answered.
    static bool isQuery(QByteArrayView body);
    // One answer for each colour the body asks for, each ended with `terminator` (BEL or ST).
    static QByteArray answer(QByteArrayView body, const Colors& colors, QByteArrayView terminator);
};

} // namespace corvask
