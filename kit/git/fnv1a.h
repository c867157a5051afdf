#pragma once

#include <QString>
#include <cstdint>

namespace corvask {

// 64-bit FNV-1a: stable keys for round refs, review record file names and file fingerprints.
namespace Fnv1a {
inline constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;

// Mixes the text's UTF-8 bytes and then one 0xFF byte (which never occurs in UTF-8) into the state.
void mix(const QString& text, std::uint64_t& state);

// Lowercase hexadecimal without leading zeros.
QString hex(std::uint64_t state);
} // namespace Fnv1a

// The key of one text: the offset basis, the text mixed in, written as hex.
QString fnv1a(const QString& text);

} // namespace corvask
