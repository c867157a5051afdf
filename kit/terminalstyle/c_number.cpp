/*
 * Converts whole UTF-16 strings to numbers and refuses text that is not used up to its end.
 * Floating point goes through strtod_l with a fixed C locale, and parseFinite filters that result;
 * integers take a separate digit loop with overflow checks.
 */
#include "kit/terminalstyle/c_number.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace corvask {

namespace {

// Created on the first call and kept for the life of the process, so later conversions reuse it.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

std::optional<double> CNumber::parse(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    char small[64];
    std::vector<char> large;
    char* buffer = small;
    // One char is kept for the terminator: 63 characters still fit in the array, 64 go to the
    // vector.
    if (text.size() >= qsizetype(sizeof small)) {
        large.resize(std::size_t(text.size()) + 1);
        buffer = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // strtod knows only ASCII, and its leading-space skip would accept " 1".
        if (c == 0 || c > 0x7f || (i == 0 && (c == ' ' || (c >= '\t' && c <= '\r')))) return std::nullopt;
        buffer[i] = char(c);
    }
    buffer[text.size()] = '\0';
    char* end = nullptr;
    const double value = strtod_l(buffer, &end, cLocale());
    // For "12px" the conversion stops at the "p", two characters in instead of four, so the text
    // is refused.
    if (end != buffer + text.size()) return std::nullopt;
    return value;
}

std::optional<double> CNumber::parseFinite(QStringView text) {
    const auto value = parse(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<long long> CNumber::parseInteger(QStringView text) {
    const bool sign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const QStringView digits = sign ? text.sliced(1) : text;
    if (digits.isEmpty()) return std::nullopt;
    long long value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // Digits accumulate as a positive value, so the negation at the end cannot overflow.
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c.unicode() - '0', &value))
            return std::nullopt;
    }
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

} // namespace corvask
