#include "app/terminal/terminal_parameter_limit.h"

#include "app/terminal/terminal_number.h"
#include "app/terminal/terminal_pen_walk.h"
#include "app/terminal/terminal_text_scan.h"

#include <cstring>

namespace corvask {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether every number among the parameters from `p` to `end` is below the largest.
bool belowLargest(const char* p, const char* end) {
    // Nine characters hold no larger number: most sequences are no longer.
    if (end - p < 9) return true;
    for (int number = 0; p < end; ++p) {
        number = isDigit(*p) ? TerminalNumber::withDigit(number, *p - '0') : 0;
        if (number == TerminalNumber::largest) return false;
    }
    return true;
}

// Given to a colour's selector that ends a pen sequence: a palette libvterm knows none of, so it keeps
// the colour, as other terminals do.
constexpr char noPalette[] = ";0";

// Whether a pen sequence's last argument is a colour's selector with no palette after it, and there is
// room for one. With no room (the selector is the last argument libvterm holds) it reads past its
// array into its own parser's fields, which are no earlier sequence's.
bool wantsPalette(const char* p, const char* end, int separators) {
    if (separators + 2 > TerminalParameterLimit::mostArguments) return false;
    if (end - p < 2 || end[-1] != '8' || (end[-2] != '3' && end[-2] != '4')) return false;
    TerminalPenWalk walk;
    int number = TerminalPenWalk::missing;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            number = TerminalNumber::withDigit(number == TerminalPenWalk::missing ? 0 : number, *p - '0');
        } else {
            walk.argument(number, *p == ':');
            number = TerminalPenWalk::missing;
        }
    }
    walk.argument(number, false);
    return walk.awaitsPalette();
}

} // namespace

QByteArrayView TerminalParameterLimit::limited(QByteArrayView data) {
    const char* begin = data.data();
    const char* end = begin + data.size();
    bool copying = false;
    // From `at` on, the chunk is rewritten.
    const auto copyFrom = [&](const char* at) {
        if (copying) return;
        copying = true;
        rewritten = QByteArray(begin, at - begin);
    };
    if (holding) copyFrom(begin);
    const char* numberFrom = nullptr; // where the number's digits begin in this chunk, unless it is held
    const auto hold = [&] {
        if (!inNumber || holding) return;
        copyFrom(numberFrom);
        holding = true;
    };
    for (const char* p = begin; p < end; ++p) {
        if (state == State::ground) {
            const char* escape = static_cast<const char*>(std::memchr(p, 0x1b, static_cast<size_t>(end - p)));
            const char* upTo = escape ? escape + 1 : end;
            if (copying) rewritten.append(p, upTo - p);
            if (!escape) break;
            // A sequence within the limits, whole, as colour codes nearly all are.
            const PlainCsi csi = plainCsiAt(escape, end);
            if (csi.end && csi.separators < mostArguments && belowLargest(escape + 2, csi.end - 1)) {
                const char* final = csi.end - 1;
                if (csi.final() == 'm' && wantsPalette(escape + 2, final, csi.separators)) {
                    copyFrom(escape + 1);
                    rewritten.append(escape + 1, final - escape - 1).append(noPalette).append('m');
                } else if (copying) {
                    rewritten.append(escape + 1, csi.end - escape - 1);
                }
                p = csi.end - 1;
                continue;
            }
            state = State::escape;
            p = escape;
            continue;
        }
        if (state == State::parameters && isDigit(*p)) {
            leading = false;
            if (separators >= mostArguments) {
                copyFrom(p); // a parameter libvterm has no room for
                continue;
            }
            if (!inNumber) {
                inNumber = true;
                number = 0;
                numberFrom = p;
            }
            for (; p < end && isDigit(*p); ++p)
                number = TerminalNumber::withDigit(number, *p - '0');
            --p;
            continue;
        }
        // The states follow libvterm's parser, so that what is counted here is what it counts.
        const auto c = static_cast<unsigned char>(*p);
        bool keep = true;
        if (c == 0x00 || c == 0x7f || (c < 0x20 && c != 0x1b && c != 0x18 && c != 0x1a)) {
            // NUL and DEL are ignored anywhere and other C0 controls run inside a sequence, even amid a
            // number's digits: those go out after them.
            hold();
        } else {
            const int argument = inNumber ? number : TerminalPenWalk::missing;
            if (inNumber) {
                if (!holding && number < TerminalNumber::largest) {
                    if (copying) rewritten.append(numberFrom, p - numberFrom);
                } else {
                    hold();
                    rewritten.append(QByteArray::number(number));
                }
                inNumber = holding = false;
            }
            if (c == 0x1b) {
                state = State::escape;
            } else if (c == 0x18 || c == 0x1a) {
                state = State::ground; // CAN and SUB cancel the sequence
            } else if (state == State::escape) {
                if (c == '[') {
                    state = State::parameters; // even after intermediates
                    separators = 0;
                    leading = true;
                    hasLeader = false;
                    penWalk = {};
                } else if (c >= 0x30 && c < 0x7f) {
                    state = State::ground;
                } // intermediates, and bytes above ASCII, which libvterm passes over, keep it open
            } else if (state == State::parameters && (c == ';' || c == ':')) {
                leading = false;
                if (separators < mostArguments) penWalk.argument(argument, c == ':');
                keep = ++separators < mostArguments;
            } else if (state == State::parameters && c >= 0x3c && c <= 0x3f && leading) {
                hasLeader = true; // leaders, before any parameter
            } else if (c >= 0x20 && c <= 0x2f) {
                state = State::intermediates; // parameters after these end the sequence
            } else {
                // The final byte, or one that spoils the sequence, as a leader amid its parameters does.
                if (state == State::parameters && c == 'm' && !hasLeader && separators < mostArguments) {
                    penWalk.argument(argument, false);
                    if (penWalk.awaitsPalette() && separators + 2 <= mostArguments) {
                        copyFrom(p);
                        rewritten.append(noPalette);
                    }
                }
                state = State::ground;
            }
        }
        if (!keep)
            copyFrom(p);
        else if (copying)
            rewritten.append(static_cast<char>(c));
    }
    hold(); // the number may go on in the next chunk
    if (!copying) return data;
    return rewritten;
}

} // namespace corvask
