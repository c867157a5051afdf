#pragma once

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvask {

// Where printable ASCII (0x20 to 0x7e) from `from` on ends: `end` when it runs to it. Sixteen bytes at a
// time, as the bulk of any output is such text and each pass over it looks for where it stops.
inline const char* plainAsciiEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7f);
    for (; end - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        // Compared signed, bytes from 0x80 on fall below the space too.
        const __m128i stop = _mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, del));
        if (const int mask = _mm_movemask_epi8(stop))
            return from + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (from < end && *from >= 0x20 && *from < 0x7f)
        ++from;
    return from;
}

// Where ASCII (below 0x80) from `from` on ends: `end` when it runs to it.
inline const char* asciiEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    for (; end - from >= 16; from += 16) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        if (mask) return from + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (from < end && static_cast<unsigned char>(*from) < 0x80)
        ++from;
    return from;
}

// A whole control sequence of the commonest kind at `from`: ESC [, parameters of digits, ';' and ':', and
// a final byte (0x40 to 0x7e). Colour codes are nearly all of a flood's sequences, and each pass over
// the output steps over such a one whole rather than a byte at a time.
struct PlainCsi {
    const char* end = nullptr; // past the final byte; nullptr when none begins at `from` or it is cut off
    int separators = 0;
    char final() const { return end[-1]; }
};

inline PlainCsi plainCsiAt(const char* from, const char* end) {
    if (end - from < 3 || from[0] != 0x1b || from[1] != '[') return {};
    int separators = 0;
    for (const char* p = from + 2; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') continue;
        if (c == ';' || c == ':') {
            ++separators;
            continue;
        }
        if (c >= 0x40 && c <= 0x7e) return {p + 1, separators};
        return {};
    }
    return {};
}

} // namespace corvask
