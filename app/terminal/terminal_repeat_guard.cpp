/*
 * Rewrites terminal output so that a repeat sequence (CSI n b) reaches the parser as copies of the
 * character itself, their number bounded by the caller. `guarded` follows the escape sequences
 * byte by byte, `printable` remembers the last character printed, and `repeat` appends its copies.
 * The parse state, the count and a half-read character stay in the object between calls, so a
 * sequence or a character may be split over two chunks. Chunks must therefore be passed in stream
 * order.
 */
#include "app/terminal/terminal_repeat_guard.h"

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

constexpr int largestCount = 1 << 20; // before the caller's own bound

constexpr char replacement[] = "\xef\xbf\xbd"; // what libvterm shows for bytes that are no UTF-8

int sequenceLength(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// A lead byte of a `size`-byte character carries 7 - size bits of the value, each later byte six.
// E2 82 AC gives 0x2, then 0x82, then 0x20AC.
char32_t decoded(const char* bytes, int size) {
    char32_t value = static_cast<unsigned char>(bytes[0]) & (0x7f >> size);
    for (int i = 1; i < size; ++i)
        value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
    return value;
}

// `smallest` is indexed by length and turns down overlong forms: E0 80 80 decodes to 0, below the
// 0x800 that three bytes need. Surrogates are refused too.
bool wellFormed(char32_t value, int size) {
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= smallest[size] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
}

} // namespace

// Without a repeat the result is `data` itself, uncopied. Otherwise it views `rewritten`, which
// the next rewriting call replaces, so it must be used before that.
QByteArrayView TerminalRepeatGuard::guarded(QByteArrayView data, int most) {
    const char* begin = data.data();
    const char* end = begin + data.size();
    bool copying = false;
    for (const char* p = begin; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        bool isRepeat = false;
        if (state == State::ground) {
            if (c == 0x1b) {
                state = State::escape;
                partialNeeded = 0;
            } else {
                printable(c);
            }
        } else if (state == State::string) {
            if (c == 0x07 || c == 0x18 || c == 0x1a)
                state = State::ground; // BEL ends it, CAN and SUB cancel it
            else if (c == 0x1b)
                state = State::stringEscape;
        } else if (c == 0x1b) {
            state = State::escape; // ends a string too, and begins itself unless it is ST
        } else if (c == 0x18 || c == 0x1a) {
            state = State::ground;
        } else if (c < 0x20) {
            // C0 controls run inside a sequence and leave it open
        } else if (state == State::escape || state == State::stringEscape) {
            if (c == '[') {
                state = State::csiStart;
                count = 0;
                pastFirst = false;
            } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                state = State::string;
            } else if (c >= 0x30) {
                if (c == 'c') lastSize = 0; // full reset
                state = State::ground;
            } // intermediates keep it open
        } else if (state == State::csiStart || state == State::repeatParameters) {
            if (c >= '0' && c <= '9') {
                // Checked before multiplying: the count is at most 1048575 here, so the result
                // stays within 10485759 and cannot overflow an int.
                if (!pastFirst && count < largestCount) count = count * 10 + (c - '0');
                state = State::repeatParameters;
            } else if (c == ';' || c == ':') {
                pastFirst = true;
                state = State::repeatParameters;
            } else if (c == 'b') {
                isRepeat = true;
                state = State::ground;
            } else if (c >= 0x40 && c <= 0x7e) {
                state = State::ground;
            } else {
                state = State::otherCsi; // a leader or an intermediate: some other sequence
            }
        } else if (state == State::otherCsi) {
            if (c >= 0x40 && c <= 0x7e) state = State::ground;
        }
        if (isRepeat && !copying) {
            copying = true;
            rewritten = QByteArray(begin, p - begin);
        }
        if (isRepeat) {
            // CAN takes the place of the final `b`: the start of the sequence is already in the
            // output, or went out with an earlier chunk, and has to be cancelled. "a", ESC, "[3b"
            // becomes "a", ESC, "[3", CAN, "aaa".
            rewritten.append('\x18');
            repeat(most);
        } else if (copying) {
            rewritten.append(static_cast<char>(c));
        }
    }
    if (!copying) return data;
    return rewritten;
}

void TerminalRepeatGuard::printable(unsigned char c) {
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

void TerminalRepeatGuard::repeat(int most) {
    if (lastSize == 0) return;
    // A missing or zero count repeats once, and a negative `most` allows no copies. With a count
    // of 5000 and `most` 80, 80 are appended.
    const int times = std::min(std::max(count, 1), std::max(most, 0));
    const QByteArrayView character(last, lastSize);
    rewritten.reserve(rewritten.size() + qsizetype(times) * lastSize);
    for (int i = 0; i < times; ++i)
        rewritten.append(character);
}

} // namespace corvask
