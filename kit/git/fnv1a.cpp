/*
 * Hashes text into a running 64-bit state, so several texts can be mixed in turn into one key
 * before it is written as hex.
 */
#include "kit/git/fnv1a.h"

namespace corvask {

namespace {
constexpr std::uint64_t prime = 0x100000001b3ULL;
}

void Fnv1a::mix(const QString& text, std::uint64_t& state) {
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes)
        state = (state ^ std::uint8_t(byte)) * prime;
    // The closing byte marks where a text ends: "ab" then "c" feeds other bytes than "a" then
    // "bc".
    state = (state ^ 0xffu) * prime;
}

QString Fnv1a::hex(std::uint64_t state) {
    return QString::number(state, 16);
}

QString fnv1a(const QString& text) {
    std::uint64_t state = Fnv1a::offsetBasis;
    Fnv1a::mix(text, state);
    return Fnv1a::hex(state);
}

} // namespace corvask
