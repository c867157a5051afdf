#include "app/terminal/terminal_sequence_guard.h"

#include "app/terminal/terminal_number.h"
#include "app/terminal/terminal_text_scan.h"

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

constexpr char replacement[] = "\xef\xbf\xbd"; // what libvterm shows for bytes that are no UTF-8

int sequenceLength(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

char32_t decoded(const char* bytes, int size) {
    char32_t value = static_cast<unsigned char>(bytes[0]) & (0x7f >> size);
    for (int i = 1; i < size; ++i)
        value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
    return value;
}

bool wellFormed(char32_t value, int size) {
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= smallest[size] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
}

} // namespace

QByteArrayView TerminalSequenceGuard::guarded(QByteArrayView data, int most) {
    const char* begin = data.data();
    const char* end = begin + data.size();
    bool copying = false;
    const auto startCopying = [&](const char* at) {
        if (copying) return;
        copying = true;
        rewritten = QByteArray(begin, at - begin);
    };
    for (const char* p = begin; p < end; ++p) {
        if (state == State::ground && !heldLead) {
            // Plain ASCII text, the bulk of any output, passes as it is: only its last character counts.
            const char* run = plainAsciiEnd(p, end);
            if (run > p) {
                partialNeeded = 0;
                strays = false;
                last[0] = run[-1];
                lastSize = 1;
                request = false;
                if (copying) rewritten.append(p, run - p);
                p = run - 1;
                continue;
            }
            // So do colour codes and cursor moves, whole: of such sequences only a repeat and a restore
            // concern the guard.
            const PlainCsi csi = plainCsiAt(p, end);
            if (csi.end && csi.final() != 'b' && csi.final() != 'u' && csi.final() != 'l') {
                partialNeeded = 0;
                strays = false;
                alignment = false;
                request = false;
                if (copying) rewritten.append(p, csi.end - p);
                p = csi.end - 1;
                continue;
            }
        }
        if ((state == State::repeatParameters || state == State::otherParameters) && pastFirst) {
            // So do the parameters after the first, the bulk of colour codes: they change nothing here.
            const char* run = p;
            while (run < end && ((*run >= '0' && *run <= '9') || *run == ';' || *run == ':'))
                ++run;
            if (run > p) {
                if (copying) rewritten.append(p, run - p);
                p = run - 1;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(*p);
        const bool continuation = c >= 0x80 && c < 0xc0;
        if (heldLead) {
            heldLead = false;
            startCopying(p);
            if (c >= 0x80 && c < 0xa0) {
                // A character it cuts short ends there: its bytes already written must not join those
                // that follow.
                strays = partialNeeded > 0;
                partialNeeded = 0;
                continue;
            }
            printable(0xc2);
            rewritten.append('\xc2');
        }
        if (strays && !continuation) strays = false;
        Action action = Action::keep;
        if (strays && state == State::ground && continuation) {
            action = Action::replace;
            printable(c);
        } else if (state == State::stringEscape && c < 0x20 && c != 0x1b && c != 0x18 && c != 0x1a) {
            action = Action::drop; // libvterm miscounts the string's length with a control after its ESC
        } else if (state == State::stringEscape && c == 0x7f) {
            action = Action::drop;
        } else if (c == 0x00 || c == 0x7f) {
            // NUL and DEL are dropped wherever they come
        } else if (state == State::ground) {
            if (c == 0x1b) {
                state = State::escape;
                alignment = false;
                partialNeeded = 0;
            } else if (c == 0xc2) {
                heldLead = true; // perhaps a C1 control
                action = Action::drop;
            } else if (c >= 0xf8) {
                action = Action::replace; // no UTF-8, though libvterm reads leads of five and six bytes
                printable(c);
            } else {
                printable(c);
            }
        } else if (state == State::string) {
            if (c == 0x07) {
                state = State::ground;
                if (request) action = Action::askAgain;
            } else if (c == 0x18 || c == 0x1a) {
                state = State::ground; // cancelled
            } else if (c == 0x1b) {
                state = State::stringEscape;
            } else if (request && requestedSize < 4) {
                requested[requestedSize++] = static_cast<char>(c);
            }
        } else if (state == State::stringEscape && c == '\\') {
            state = State::ground;
            if (request) action = Action::askAgain;
        } else if (c == 0x1b) {
            // ends a string too, and begins itself unless it is ST
            const bool inString = state == State::deviceControl || state == State::deviceControlDollar;
            state = inString ? State::stringEscape : State::escape;
            alignment = false;
        } else if (c == 0x18 || c == 0x1a) {
            state = State::ground;
        } else if (c < 0x20) {
            // C0 controls run inside a sequence and leave it open
        } else if (state == State::escape || state == State::stringEscape) {
            if (c == '[') {
                state = State::csiStart;
                count = 0;
                pastFirst = false;
            } else if (c == 'P') {
                state = State::deviceControl;
                request = false;
            } else if (c == ']') {
                // libvterm 0.1.4 takes ESC X, ESC ^ and ESC _ (SOS, PM, APC) for escapes, not strings, and
                // prints what follows them.
                state = State::string;
                request = false;
            } else if (c >= 0x30 && c < 0x7f) {
                if (c == 'c') lastSize = 0; // full reset
                if (c == '8') action = alignment ? Action::cancel : Action::clampCursor;
                state = State::ground;
            } else if (c >= 0x20 && c <= 0x2f) {
                alignment = c == '#'; // ESC # 8 fills the screen with E
            } // intermediates keep it open, and libvterm passes over bytes above ASCII
        } else if (state == State::csiStart && c >= 0x3c && c <= 0x3f) {
            state = State::otherParameters; // a leader: some other sequence
        } else if (state == State::csiStart || state == State::repeatParameters ||
                   state == State::otherParameters) {
            if (c >= '0' && c <= '9') {
                if (!pastFirst) count = TerminalNumber::withDigit(count, c - '0');
                if (state == State::csiStart) state = State::repeatParameters;
            } else if (c == ';' || c == ':') {
                pastFirst = true;
                if (state == State::csiStart) state = State::repeatParameters;
            } else if (c >= 0x20 && c <= 0x2f) {
                state = State::intermediates;
            } else {
                if (c == 'b' && state != State::otherParameters) action = Action::repeat;
                if (c == 'u' || c == 'l') action = Action::clampCursor;
                state = State::ground; // the final byte, or one that spoils the sequence
                if (c >= 0x80) action = Action::cancel;
            }
        } else if (state == State::intermediates) {
            if (c < 0x20 || c > 0x2f) state = State::ground;
            if (c >= 0x80) action = Action::cancel;
        } else if (state == State::deviceControl) {
            state = c == '$' ? State::deviceControlDollar : State::string;
        } else if (state == State::deviceControlDollar) {
            state = State::string;
            if (c == 'q') {
                request = true;
                requestedSize = 0;
                action = Action::hideRequest;
            }
        }
        if (state != State::string && state != State::stringEscape && action != Action::askAgain)
            request = false;
        if (action != Action::keep) startCopying(p);
        switch (action) {
        case Action::keep:
            if (copying) rewritten.append(static_cast<char>(c));
            break;
        case Action::drop:
            break;
        case Action::replace:
            rewritten.append(replacement);
            break;
        case Action::cancel:
            rewritten.append('\x18');
            break;
        case Action::repeat:
            rewritten.append('\x18');
            repeat(most);
            break;
        case Action::hideRequest:
            rewritten.append('Q'); // DCS $ Q: nothing libvterm knows
            break;
        case Action::askAgain:
            rewritten.append(static_cast<char>(c));
            askAgain();
            break;
        case Action::clampCursor:
            // An attribute libvterm does not know: it changes nothing, and its end brings the cursor
            // back within the screen.
            rewritten.append(static_cast<char>(c));
            rewritten.append("\x1b[8m");
            break;
        }
    }
    if (!copying) return data;
    return rewritten;
}

void TerminalSequenceGuard::sequenceEnded() {
    state = State::ground;
    request = false;
}

void TerminalSequenceGuard::printable(unsigned char c) {
    if (c >= 0x80 && c < 0xc0 && partialNeeded > 0) {
        partial[partialSize++] = static_cast<char>(c);
        if (partialSize < partialNeeded) return;
        partialNeeded = 0;
        if (wellFormed(decoded(partial, partialSize), partialSize)) {
            std::memcpy(last, partial, static_cast<size_t>(partialSize));
            lastSize = partialSize;
        } else {
            std::memcpy(last, replacement, 3);
            lastSize = 3;
        }
        return;
    }
    partialNeeded = 0;                 // a character cut short is dropped
    if (c < 0x20 || c == 0x7f) return; // controls print nothing
    if (c < 0x80) {
        last[0] = static_cast<char>(c);
        lastSize = 1;
        return;
    }
    if (const int length = sequenceLength(c)) {
        partial[0] = static_cast<char>(c);
        partialSize = 1;
        partialNeeded = length;
        return;
    }
    std::memcpy(last, replacement, 3);
    lastSize = 3;
}

void TerminalSequenceGuard::askAgain() {
    request = false;
    static constexpr QByteArrayView known[] = {"", "m", "r", "s", " q", "\"q"};
    const QByteArrayView asked(requested, requestedSize);
    if (std::find(std::begin(known), std::end(known), asked) == std::end(known)) return;
    rewritten.append("\x1bP$q");
    rewritten.append(asked);
    rewritten.append("\x1b\\");
}

void TerminalSequenceGuard::repeat(int most) {
    if (lastSize == 0) return;
    const int times = std::min(std::max(count, 1), std::max(most, 0));
    const QByteArrayView character(last, lastSize);
    rewritten.reserve(rewritten.size() + qsizetype(times) * lastSize);
    for (int i = 0; i < times; ++i)
        rewritten.append(character);
}

} // namespace corvask
