#pragma once

#include <QtGlobal>

#include <array>

namespace corvask {

// A colour as the program set it: the theme's own foreground or background, one of the 256 indexed
// colours, or an exact colour.
struct TerminalColor {
    enum class Kind : quint8 { defaultColor, indexed, rgb };

    Kind kind = Kind::defaultColor;
    quint8 index = 0; // of an indexed colour
    quint8 red = 0;   // of an exact colour
    quint8 green = 0;
    quint8 blue = 0;

    static TerminalColor ofIndex(int index) { return {Kind::indexed, static_cast<quint8>(index), 0, 0, 0}; }
    static TerminalColor ofRgb(int red, int green, int blue) {
        return {Kind::rgb, 0, static_cast<quint8>(red), static_cast<quint8>(green),
                static_cast<quint8>(blue)};
    }
    friend bool operator==(const TerminalColor&, const TerminalColor&) = default;
};

// One cell of the screen or the scroll-back.
struct TerminalCell {
    static constexpr int maxChars = 6; // a base character and the marks combined with it
    // The first character of the right half of a wide character.
    static constexpr char32_t wideContinuation = static_cast<char32_t>(-1);

    struct Attributes {
        quint16 bold : 1 = 0;
        quint16 underline : 2 = 0; // off, single, double, curly
        quint16 italic : 1 = 0;
        quint16 blink : 1 = 0;
        quint16 reverse : 1 = 0;
        quint16 strike : 1 = 0;
        quint16 font : 4 = 0;             // alternative fonts 1 to 9
        quint16 doubleWidthLine : 1 = 0;  // on a double-width (or double-height) line
        quint16 doubleHeightLine : 2 = 0; // the top (1) or bottom (2) half of a double-height line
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
