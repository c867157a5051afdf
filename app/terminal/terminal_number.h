#pragma once

#include <QByteArrayView>

#include <optional>

namespace corvask {

// The decimal numbers in a program's output (parameters of control sequences, modes, colour indices),
// read a digit at a time without overflow, as any program can print a thousand digits: a larger number
// reads as the largest. Nine digits are more than any screen, mode or colour needs, and stay below 2^31,
// from where libvterm 0.1.4 misreads a parameter as one followed by sub-parameters.
namespace TerminalNumber {

constexpr int largest = 999'999'999;

// `value` (a number read so far, at most `largest`) with the digit `digit` (0 to 9) after it.
constexpr int withDigit(int value, int digit) {
    return value > (largest - digit) / 10 ? largest : value * 10 + digit;
}

// The number `digits` spell; none when they are empty or anything but digits is among them.
inline std::optional<int> read(QByteArrayView digits) {
    if (digits.isEmpty()) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = withDigit(value, c - '0');
    }
    return value;
}

} // namespace TerminalNumber

} // namespace corvask
