#pragma once

#include <QtGlobal>

#include <array>

namespace corvask {

// The colours of a terminal no look was given to, as 0xRRGGBB.
inline constexpr quint32 defaultBackground = 0x1e1e1e;
inline constexpr quint32 defaultForeground = 0xe6e6e6;
inline constexpr std::array<quint32, 16> defaultAnsiColors = {
    0x000000, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc, 0x11a8cd, 0xe5e5e5,
    0x666666, 0xf14c4c, 0x23d18b, 0xf5f543, 0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff,
};

// xterm's colours 16 to 255, as 0xRRGGBB: a 6×6×6 cube and 24 greys. Programs pick them by number, so
// every look shares them.
constexpr quint32 xtermExtendedColor(int index) {
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const auto grey = static_cast<quint32>(8 + 10 * (index - 232));
        return grey << 16 | grey << 8 | grey;
    }
    const int n = index - 16;
    return static_cast<quint32>(levels[n / 36]) << 16 | static_cast<quint32>(levels[(n / 6) % 6]) << 8 |
           static_cast<quint32>(levels[n % 6]);
}

} // namespace corvask
