#pragma once

#include <QtGlobal>

#include <array>

namespace corvask {

// A colour as the program set it: the theme's own foreground or background, one of the 256 indexed
// colours, or an exact colour. It takes four bytes, as in libvterm, so that cells convert cheaply: an
// indexed colour keeps its index where an exact colour keeps its red.
struct TerminalColor {
    enum class Kind : quint8 { defaultColor, indexed, rgb };

    Kind kind = Kind::defaultColor;
    quint8 red = 0; // of an exact colour (all three 0 for the others)
    quint8 green = 0;
    quint8 blue = 0;

    int index() const { return red; } // of an indexed colour
    friend bool operator==(const TerminalColor&, const TerminalColor&) = default;
};

// One cell of the screen or the scroll-back.
struct TerminalCell {
    static constexpr int maxChars = 6; // a base character and the marks combined with it
    // The first character of the right half of a wide character.
    static constexpr char32_t wideContinuation = static_cast<char32_t>(-1);

    // In libvterm's order and widths, so the emulator takes them over whole.
    struct Attributes {
        unsigned int bold : 1 = 0;
        unsigned int underline : 2 = 0; // off, single, double, curly
        unsigned int italic : 1 = 0;
        unsigned int blink : 1 = 0;
        unsigned int reverse : 1 = 0;
        unsigned int strike : 1 = 0;
        unsigned int font : 4 = 0;             // alternative fonts 1 to 9
        unsigned int doubleWidthLine : 1 = 0;  // on a double-width (or double-height) line
        unsigned int doubleHeightLine : 2 = 0; // the top (1) or bottom (2) half of a double-height line
        friend bool operator==(const Attributes&, const Attributes&) = default;
    };

    std::array<char32_t, maxChars> chars{}; // ends at the first 0; all 0 in an empty cell
    quint8 width = 1;                       // 2 for the left half of a wide character
    Attributes attributes;
    TerminalColor foreground;
    TerminalColor background;

    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

} // namespace corvask
