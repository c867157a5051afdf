#include "app/terminal/terminal_pen_codes.h"

#include "app/terminal/terminal_number.h"
#include "app/terminal/terminal_parameter_limit.h"
#include "app/terminal/terminal_screen.h"

#include <QByteArrayList>

#include <bit>

namespace corvask {

namespace {

constexpr int mostArguments = TerminalParameterLimit::mostArguments;
constexpr int missing = -1;

// Colours are worked on as the four bytes they are (libvterm's type, then red, green and blue, or the
// index in red's place): byte by byte, each colour written stalled the next read of it.
quint32 bitsOf(const TerminalColor& color) {
    return std::bit_cast<quint32>(color);
}

// As vterm_color_indexed: the other bytes are left as they were.
quint32 indexed(quint32 color, int index) {
    return (color & 0xffff0000u) | (quint32(index) << 8) | VTERM_COLOR_INDEXED;
}

bool isIndexed(quint32 color) {
    return (color & VTERM_COLOR_TYPE_MASK) == VTERM_COLOR_INDEXED;
}

int indexOf(quint32 color) {
    return static_cast<int>((color >> 8) & 0xff);
}

// The arguments, or 0 when there are too many or one has sub-arguments.
int argumentsOf(const char* p, const char* end, int (&out)[mostArguments]) {
    for (int count = 0;; ++p) {
        if (count == mostArguments) return 0;
        int value = missing;
        if (p < end && *p != ';') {
            value = 0;
            do {
                const unsigned digit = static_cast<unsigned>(*p) - '0';
                if (digit > 9) return 0;
                value = TerminalNumber::withDigit(value, static_cast<int>(digit));
            } while (++p < end && *p != ';');
        }
        out[count++] = value;
        if (p == end) return count;
    }
}

// A colour of 38 or 48 from `at` on (its palette first): how many arguments it took, 0 when it is left for
// libvterm.
int takeColour(const int* arguments, int count, int at, quint32& color) {
    const auto present = [&](int i) { return i < count && arguments[i] != missing && arguments[i] <= 255; };
    if (at < count && arguments[at] == 5 && present(at + 1)) {
        color = indexed(color, arguments[at + 1]);
        return 2;
    }
    if (at < count && arguments[at] == 2 && present(at + 1) && present(at + 2) && present(at + 3)) {
        color = VTERM_COLOR_RGB | quint32(arguments[at + 1]) << 8 | quint32(arguments[at + 2]) << 16 |
                quint32(arguments[at + 3]) << 24;
        return 4;
    }
    return 0;
}

} // namespace

bool TerminalPenCodes::apply(const char* parameters, const char* end, TerminalCell& pen,
                             const VTermColor& defaultForeground, const VTermColor& defaultBackground) {
    if (end == parameters || (end - parameters == 1 && *parameters == '0')) {
        // A reset alone, as most colours end.
        pen.attributes = {};
        pen.foreground = TerminalScreen::keptColor(defaultForeground);
        pen.background = TerminalScreen::keptColor(defaultBackground);
        return true;
    }
    int arguments[mostArguments];
    const int count = argumentsOf(parameters, end, arguments);
    if (count == 0) return false;
    TerminalCell::Attributes a = pen.attributes;
    quint32 foreground = bitsOf(pen.foreground);
    quint32 background = bitsOf(pen.background);
    const quint32 defaultFg = bitsOf(TerminalScreen::keptColor(defaultForeground));
    const quint32 defaultBg = bitsOf(TerminalScreen::keptColor(defaultBackground));
    for (int i = 0; i < count; ++i) {
        const int code = arguments[i];
        switch (code) {
        case missing:
        case 0:
            a = {}; // the pen is on no line: it has no double width or height
            foreground = defaultFg;
            background = defaultBg;
            break;
        case 1:
            a.bold = 1;
            if (!(foreground & VTERM_COLOR_DEFAULT_FG) && isIndexed(foreground) && indexOf(foreground) < 8)
                foreground = indexed(foreground, indexOf(foreground) + 8);
            break;
        case 3:
            a.italic = 1;
            break;
        case 4:
            a.underline = VTERM_UNDERLINE_SINGLE;
            break;
        case 5:
            a.blink = 1;
            break;
        case 7:
            a.reverse = 1;
            break;
        case 9:
            a.strike = 1;
            break;
        case 21:
            a.underline = VTERM_UNDERLINE_DOUBLE;
            break;
        case 22:
            a.bold = 0;
            break;
        case 23:
            a.italic = 0;
            break;
        case 24:
            a.underline = 0;
            break;
        case 25:
            a.blink = 0;
            break;
        case 27:
            a.reverse = 0;
            break;
        case 29:
            a.strike = 0;
            break;
        case 38:
        case 48: {
            const int taken = takeColour(arguments, count, i + 1, code == 38 ? foreground : background);
            if (taken == 0) return false;
            i += taken;
            break;
        }
        case 39:
            foreground = defaultFg;
            break;
        case 49:
            background = defaultBg;
            break;
        default:
            if (code >= 10 && code <= 19)
                a.font = static_cast<unsigned int>(code - 10);
            else if (code >= 30 && code <= 37)
                foreground = indexed(foreground, code - 30 + (a.bold ? 8 : 0));
            else if (code >= 40 && code <= 47)
                background = indexed(background, code - 40);
            else if (code >= 90 && code <= 97)
                foreground = indexed(foreground, code - 90 + 8);
            else if (code >= 100 && code <= 107)
                background = indexed(background, code - 100 + 8);
            else
                return false; // unknown here, or known to libvterm alone (conceal)
        }
    }
    pen.attributes = a;
    pen.foreground = std::bit_cast<TerminalColor>(foreground);
    pen.background = std::bit_cast<TerminalColor>(background);
    return true;
}

QByteArray TerminalPenCodes::settingAll(const TerminalCell& pen) {
    const TerminalCell::Attributes& a = pen.attributes;
    QByteArray out = "\x1b[0";
    if (a.bold) out += ";1";
    if (a.italic) out += ";3";
    if (a.underline == VTERM_UNDERLINE_SINGLE) out += ";4";
    if (a.underline == VTERM_UNDERLINE_DOUBLE) out += ";21";
    if (a.underline == VTERM_UNDERLINE_CURLY) out += ";4:3";
    if (a.blink) out += ";5";
    if (a.reverse) out += ";7";
    if (a.strike) out += ";9";
    if (a.font) out += ";" + QByteArray::number(10 + a.font);
    out += 'm';
    // The colours in a sequence of their own: with the attributes they could take more arguments than
    // libvterm keeps, and it writes past them.
    QByteArrayList colours;
    const auto colour = [&](const TerminalColor& color, int flag, const char* code) {
        const quint32 bits = bitsOf(color);
        if (bits & flag) return;
        if (isIndexed(bits))
            colours << code << "5" << QByteArray::number(color.red);
        else
            colours << code << "2" << QByteArray::number(color.red) << QByteArray::number(color.green)
                    << QByteArray::number(color.blue);
    };
    colour(pen.foreground, VTERM_COLOR_DEFAULT_FG, "38");
    colour(pen.background, VTERM_COLOR_DEFAULT_BG, "48");
    if (!colours.isEmpty()) out += "\x1b[" + colours.join(';') + 'm';
    return out;
}

} // namespace corvask
