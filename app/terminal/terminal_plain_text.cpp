#include "app/terminal/terminal_plain_text.h"

#include "app/terminal/terminal_number.h"
#include "app/terminal/terminal_text_scan.h"

#include <algorithm>
#include <utility>

namespace corvask {

namespace {

bool printableAscii(char c) {
    return c >= 0x20 && c < 0x7f;
}

} // namespace

TerminalPlainText::Run TerminalPlainText::next(const char* data, qsizetype size, qsizetype from,
                                               qsizetype shortest) {
    for (qsizetype at = from; at < size; ++at) {
        if (state == State::ground && printableAscii(data[at])) {
            // Text leaves the parser where it is.
            const qsizetype end = plainAsciiEnd(data + at + 1, data + size) - data;
            if (end - at >= shortest && plain()) {
                const bool afterHigh =
                    at > 0 ? static_cast<unsigned char>(data[at - 1]) >= 0x80 : previousHigh;
                previousHigh = false;
                return {at, end, std::exchange(singleShift, false) || afterHigh};
            }
            singleShift = false; // libvterm prints this text, the first character with the shift
            at = end - 1;
            continue;
        }
        if (state == State::ground) {
            // Colour codes and cursor moves change nothing followed here; modes set and reset do.
            const PlainCsi csi = plainCsiAt(data + at, data + size);
            if (csi.end && csi.final() == 'm') return {at, csi.end - data, false, true};
            if (csi.end && csi.final() != 'h' && csi.final() != 'l' && csi.final() != 'u') {
                at = csi.end - data - 1;
                continue;
            }
        }
        step(static_cast<unsigned char>(data[at]));
    }
    if (size > from) previousHigh = static_cast<unsigned char>(data[size - 1]) >= 0x80;
    return {size, size};
}

// The states are those of libvterm's parser, as the sequence guard follows them.
void TerminalPlainText::step(unsigned char c) {
    if (c == 0x00 || c == 0x7f) return; // ignored anywhere
    if (c == 0x18 || c == 0x1a) {       // CAN and SUB cancel any sequence
        state = State::ground;
        return;
    }
    if (c == 0x1b) {
        state = state == State::string || state == State::deviceControl ? State::stringEscape : State::escape;
        intermediates = 0;
        firstIntermediate = 0;
        return;
    }
    const bool inString = state == State::string || state == State::deviceControl;
    if (c == 0x07 && state == State::string) {
        state = State::ground;
        return;
    }
    if (c < 0x20) {
        // Run wherever they come, strings included: libvterm shifts even inside one.
        if (c == 0x0e) set(shifted);
        if (c == 0x0f && !inString) flags &= ~unsigned(shifted);
        return;
    }
    switch (state) {
    case State::ground:
        return;
    case State::string:
        return;
    case State::deviceControl:
        state = State::string;
        return;
    case State::stringEscape:
        if (c == '\\') {
            state = State::ground;
            return;
        }
        [[fallthrough]];
    case State::escape:
        if (c == '[') {
            state = State::csi;
            leader = 0;
            intermediates = 0;
            parameter = -1;
            count = 0;
            onlyFour = hasFour = hasOrigin = hasRestore = false;
            return;
        }
        if (c == 'P') {
            state = State::deviceControl;
            return;
        }
        if (c == ']') { // ESC X, ESC ^ and ESC _ are escapes to libvterm 0.1.4, not strings
            state = State::string;
            return;
        }
        if (c >= 0x20 && c <= 0x2f) {
            state = State::escape;
            if (intermediates++ == 0) firstIntermediate = c;
            return;
        }
        if (c >= 0x30 && c < 0x7f) {
            escapeFinal(c);
            state = State::ground;
        } // libvterm passes over bytes above ASCII
        return;
    case State::csi:
        csiByte(c);
        return;
    }
}

void TerminalPlainText::escapeFinal(unsigned char c) {
    if (intermediates == 0) {
        if (c == 'c') reset();                  // full reset
        if (c == 'n' || c == 'o') set(shifted); // G2 or G3 in use
        if (c == 'N' || c == 'O') singleShift = true;
        if (c == '8') restore();
        return;
    }
    if (firstIntermediate == '(') {
        if (intermediates == 1 && c == 'B')
            flags &= ~unsigned(otherFirst);
        else
            set(otherFirst);
    }
}

void TerminalPlainText::csiByte(unsigned char c) {
    if (c >= '0' && c <= '9') {
        if (intermediates > 0) {
            state = State::ground; // parameters after intermediates spoil the sequence
            return;
        }
        parameter = TerminalNumber::withDigit(std::max(parameter, 0), c - '0');
        return;
    }
    if (c == ';' || c == ':') {
        endParameter();
        return;
    }
    if (c >= 0x3c && c <= 0x3f && count == 0 && parameter < 0 && intermediates == 0) {
        leader = leader == 0 ? c : severalLeaders; // libvterm takes any number, and then knows none
        return;
    }
    if (c >= 0x20 && c <= 0x2f) {
        if (intermediates++ == 0) firstIntermediate = c;
        return;
    }
    if (c >= 0x40 && c < 0x7f) {
        endParameter();
        csiFinal(c);
    }
    state = State::ground; // the final byte, or one that spoils the sequence
}

void TerminalPlainText::endParameter() {
    hasFour |= parameter == 4;
    hasOrigin |= parameter == 6 || parameter == 69;
    hasRestore |= parameter == 1048 || parameter == 1049;
    onlyFour = count == 0 && parameter == 4;
    ++count;
    parameter = -1;
}

void TerminalPlainText::csiFinal(unsigned char c) {
    if (c == 'u') restore(); // any form: a restore too many only costs speed
    if (intermediates > 0) {
        if (firstIntermediate == '"' && c == 'q') never = true; // protected cells
        return;
    }
    if (leader == 0 && c == 'h' && hasFour) set(inserting);
    if (leader == 0 && c == 'l' && onlyFour && count == 1) flags &= ~unsigned(inserting);
    if (leader == '?' && c == 'h' && hasOrigin) never = true; // origin mode, margins
    if (leader == '?' && c == 'l' && hasRestore) restore();
}

// A full reset: ASCII in G0 to G3, G0 in use, no insert mode.
void TerminalPlainText::reset() {
    flags = 0;
    everSet = 0;
}

// A cursor restore: whatever it may bring back counts as back.
void TerminalPlainText::restore() {
    flags |= everSet;
}

} // namespace corvask
