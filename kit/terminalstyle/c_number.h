#pragma once

#include <QStringView>
#include <optional>

namespace corvask {

// Numbers in configuration files, read as the C library's strtod reads them in the C locale whatever the
// user's locale: decimal with sign, fraction and exponent, 0x hexadecimal, inf, infinity and nan.
namespace CNumber {
// The whole text must convert; leading white space is refused.
std::optional<double> parse(QStringView text);
// As parse, but only finite values: a size or colour component of inf or nan counts as absent.
std::optional<double> parseFinite(QStringView text);
// A decimal integer: an optional "+" or "-" and ASCII digits, nothing else; absent when it overflows.
std::optional<long long> parseInteger(QStringView text);
} // namespace CNumber

} // namespace corvask
