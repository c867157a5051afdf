/*
 * Keeps the colours of Warp's built-in themes as compile-time rows and expands them, on the first
 * call, into one hash from theme name to colour map. A row holds three colours of its own and
 * refers to a palette that other rows can share. The lambda in builtInThemes() turns a row into
 * nineteen slots: background, foreground, cursor and the sixteen ANSI colours. Later calls return
 * the same finished hash.
 */
#include "kit/terminalstyle/warp.h"

#include <array>

namespace corvask {

namespace {

using Palette = std::array<std::uint32_t, 16>;

// The position in a palette is the ANSI index: 0 to 7 are the normal colours, 8 to 15 the bright
// ones. Here 0xff8272 at position 1 becomes ansi(1) and 0xffc4bd at position 9 becomes ansi(9), so
// the order of the entries matters.
constexpr Palette paletteA = {0x616161, 0xff8272, 0xb4fa72, 0xfefdc2, 0xa5d5fe, 0xff8ffd, 0xd0d1fe, 0xf1f1f1,
                              0x8e8e8e, 0xffc4bd, 0xd6fcb9, 0xfefdd5, 0xc1e3fe, 0xffb1fe, 0xe5e6fe, 0xfeffff};
constexpr Palette paletteB = {0x000000, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xbd93f9, 0xff79c6, 0x8be9fd, 0xbbbbbb,
                              0x555555, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xcaa9fa, 0xff79c6, 0x8be9fd, 0xffffff};
constexpr Palette paletteC = {0x073642, 0xdc322f, 0x859900, 0xb58900, 0x268bd2, 0xd33682, 0x2aa198, 0xeee8d5,
                              0x002b36, 0xcb4b16, 0x586e75, 0x657b83, 0x839496, 0x6c71c4, 0x93a1a1, 0xfdf6e3};
constexpr Palette paletteD = {0x212121, 0xc30771, 0x10a778, 0xa89c14, 0x008ec4, 0x523c79, 0x20a5ba, 0xe0e0e0,
                              0x212121, 0xfb007a, 0x5fd7af, 0xf3e430, 0x20bbfc, 0x6855de, 0x4fb8cc, 0xf1f1f1};
constexpr Palette paletteE = {0x282828, 0xcc241d, 0x98971a, 0xd79921, 0x458588, 0xb16286, 0x689d6a, 0xa89984,
                              0x928374, 0xfb4934, 0xb8bb26, 0xfabd2f, 0x83a598, 0xd3869b, 0x8ec07c, 0xebdbb2};
constexpr Palette paletteF = {0xfbf1c7, 0xcc241d, 0x98971a, 0xd79921, 0x458588, 0xb16286, 0x689d6a, 0x7c6f64,
                              0x928374, 0x9d0006, 0x79740e, 0xb57614, 0x076678, 0x8f3f71, 0x427b58, 0x3c3836};

// The colours Warp's own themes show: a gradient background by its top colour, a two-colour accent by its
// left one; the accent is the cursor.
struct BuiltInTheme {
    const char* name;
    std::uint32_t background;
    std::uint32_t foreground;
    std::uint32_t accent;
    // A reference, so rows share a palette without copying it. It must name an object with static
    // storage, or the constexpr table below does not compile.
    const Palette& palette;
};

constexpr BuiltInTheme themes[] = {
    {"dark", 0x000000, 0xffffff, 0x00c2ff, paletteA},
    {"dracula", 0x282a36, 0xf8f8f2, 0xff79c6, paletteB},
    {"fancy_dracula", 0x252630, 0xffffff, 0xbca1f6, paletteB},
    {"cyber_wave", 0x002633, 0xffffff, 0x007972, paletteA},
    {"solarized_dark", 0x002b36, 0xf8f8f2, 0xcb4b16, paletteC},
    {"willow_dream", 0x206169, 0xffffff, 0xf9aea8, paletteA},
    {"light", 0xffffff, 0x111111, 0x00c2ff, paletteD},
    {"dark_city", 0x0c252d, 0xffffff, 0xe9072d, paletteA},
    {"gruvbox_dark", 0x282828, 0xebdbb2, 0xfc802d, paletteE},
    {"red_rock", 0x342425, 0xffffff, 0x9f4147, paletteA},
    {"jelly_fish", 0x1b1718, 0xffffff, 0x005386, paletteA},
    {"leafy", 0x000000, 0xffffff, 0x55972d, paletteA},
    {"koi", 0x211719, 0xffffff, 0xff3131, paletteA},
    {"solarized_light", 0xfdf6e3, 0x586e75, 0x66b5a9, paletteC},
    {"snowy", 0xffffff, 0x000000, 0x647e90, paletteD},
    {"gruvbox_light", 0xfbf1c7, 0x3c3836, 0xad3b14, paletteF},
    {"pink_city", 0xfbeff6, 0x000000, 0xe10087, paletteD},
    {"marble", 0xe3e3e3, 0x000000, 0x585858, paletteD},
};

} // namespace

const QHash<QString, TerminalColorMap>& Warp::builtInThemes() {
    // Built once, on the first call. The language makes this initialisation thread-safe, and
    // callers can keep the returned reference while the program runs.
    static const QHash<QString, TerminalColorMap> table = [] {
        QHash<QString, TerminalColorMap> built;
        for (const BuiltInTheme& theme : themes) {
            TerminalColorMap colors;
            colors.insert(TerminalColorSlot::background(), RGB::fromNumber(theme.background));
            colors.insert(TerminalColorSlot::foreground(), RGB::fromNumber(theme.foreground));
            // The selection slot stays unset, as a row has no colour for it.
            colors.insert(TerminalColorSlot::cursor(), RGB::fromNumber(theme.accent));
            for (int index = 0; index < 16; ++index)
                colors.insert(TerminalColorSlot::ansi(index), RGB::fromNumber(theme.palette[index]));
            // The name is the lookup key, so of two rows with the same name only the later one
            // would remain.
            built.insert(QLatin1String(theme.name), colors);
        }
        return built;
    }();
    return table;
}

} // namespace corvask
