#include "app/terminal/terminal_pen_codes.h"

#include "app/terminal/terminal_screen.h"

#include <QByteArrayList>

namespace corvask {

namespace {

constexpr int mostArguments = 16; // as libvterm's parser keeps
constexpr int missing = -1;

// As vterm_color_indexed: the other bytes are left as they were.
void setIndexed(TerminalColor& color, int index) {
    color.kind = static_cast<TerminalColor::Kind>(VTERM_COLOR_INDEXED);
    color.red = static_cast<quint8>(index);
}

bool isIndexed(const TerminalColor& color) {
    return (static_cast<quint8>(color.kind) & VTERM_COLOR_TYPE_MASK) == VTERM_COLOR_INDEXED;
}

bool isDefault(const TerminalColor& color, int flag) {
    return (static_cast<quint8>(color.kind) & flag) != 0;
}

// The arguments, or 0 when there are too many, one is too long, or one has sub-arguments.
int argumentsOf(const char* from, const char* end, int (&out)[mostArguments]) {
    int count = 0;
    int value = missing;
    int digits = 0;
    for (const char* p = from;; ++p) {
        if (p == end || *p == ';') {
            if (count == mostArguments) return 0;
            out[count++] = value;
            if (p == end) return count;
            value = missing;
            digits = 0;
        } else if (*p >= '0' && *p <= '9') {
            if (++digits > 3) return 0;
            value = (value == missing ? 0 : value * 10) + (*p - '0');
        } else {
            return 0;
        }
    }
}

// A colour of 38 or 48 from `at` on (its palette first): how many arguments it took, 0 when it is left for
// libvterm.
int takeColour(const int* arguments, int count, int at, TerminalColor& color) {
    const auto present = [&](int i) { return i < count && arguments[i] != missing && arguments[i] <= 255; };
    if (at < count && arguments[at] == 5 && present(at + 1)) {
        setIndexed(color, arguments[at + 1]);
        return 2;
    }
    if (at < count && arguments[at] == 2 && present(at + 1) && present(at + 2) && present(at + 3)) {
        color = {};
        color.kind = static_cast<TerminalColor::Kind>(VTERM_COLOR_RGB);
        color.red = static_cast<quint8>(arguments[at + 1]);
        color.green = static_cast<quint8>(arguments[at + 2]);
        color.blue = static_cast<quint8>(arguments[at + 3]);
        return 4;
    }
    return 0;
}

} // namespace

bool TerminalPenCodes::apply(const char* parameters, const char* end, TerminalCell& pen,
                             const VTermColor& defaultForeground, const VTermColor& defaultBackground) {
    int arguments[mostArguments];
    const int count = argumentsOf(parameters, end, arguments);
    if (count == 0) return false;
    TerminalCell::Attributes a = pen.attributes;
    TerminalColor foreground = pen.foreground;
    TerminalColor background = pen.background;
    for (int i = 0; i < count; ++i) {
        const int code = arguments[i];
        switch (code) {
        case missing:
        case 0:
            a.bold = a.underline = a.italic = a.blink = a.reverse = a.strike = a.font = 0;
            foreground = TerminalScreen::keptColor(defaultForeground);
            background = TerminalScreen::keptColor(defaultBackground);
            break;
        case 1:
            a.bold = 1;
            if (!isDefault(foreground, VTERM_COLOR_DEFAULT_FG) && isIndexed(foreground) && foreground.red < 8)
                setIndexed(foreground, foreground.red + 8);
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
            foreground = TerminalScreen::keptColor(defaultForeground);
            break;
        case 49:
            background = TerminalScreen::keptColor(defaultBackground);
            break;
        default:
            if (code >= 10 && code <= 19)
                a.font = static_cast<unsigned int>(code - 10);
            else if (code >= 30 && code <= 37)
                setIndexed(foreground, code - 30 + (a.bold ? 8 : 0));
            else if (code >= 40 && code <= 47)
                setIndexed(background, code - 40);
            else if (code >= 90 && code <= 97)
                setIndexed(foreground, code - 90 + 8);
            else if (code >= 100 && code <= 107)
                setIndexed(background, code - 100 + 8);
            else
                return false; // unknown here, or known to libvterm alone (conceal)
        }
    }
    pen.attributes = a;
    pen.foreground = foreground;
    pen.background = background;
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
        if (isDefault(color, flag)) return;
        if (isIndexed(color))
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
