#include "kit/syntax/grapheme_clusters.h"

#include "kit/syntax/canonical_text.h"

#include <memory>
#include <numeric>
#include <unicode/ubrk.h>

namespace corvask {

namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening a break iterator loads ICU's rules, so each thread keeps one and only resets its text.
UBreakIterator* characterIterator() {
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return std::unique_ptr<UBreakIterator, BreakIteratorClose>(U_SUCCESS(status) ? opened : nullptr);
    }();
    return iterator.get();
}

// Below U+0300 every code unit is a character of its own, except a line feed after a carriage return:
// no code point there extends, prepends to or joins its neighbour (the combining marks start at
// U+0300), which is also what makes such text plainly composed. Without ICU (never expected) the
// same rule at least keeps surrogate pairs whole.
std::vector<int> simpleBoundaries(QStringView text) {
    const int length = int(text.size());
    std::vector<int> starts;
    starts.reserve(length + 1);
    for (int i = 0; i < length; ++i) {
        const bool joined = i > 0 && ((text[i - 1] == u'\r' && text[i] == u'\n') ||
                                      (text[i - 1].isHighSurrogate() && text[i].isLowSurrogate()));
        if (!joined) starts.push_back(i);
    }
    starts.push_back(length);
    return starts;
}

// Every code unit a character of its own.
std::vector<int> eachUnit(qsizetype length) {
    std::vector<int> starts(size_t(length) + 1);
    std::iota(starts.begin(), starts.end(), 0);
    return starts;
}

} // namespace

bool GraphemeClusters::isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

std::vector<int> GraphemeClusters::boundaries(QStringView text) {
    if (CanonicalText::isPlainlyComposed(text))
        return text.contains(u'\r') ? simpleBoundaries(text) : eachUnit(text.size());
    UBreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    if (iterator)
        ubrk_setText(iterator, reinterpret_cast<const UChar*>(text.utf16()), int(text.size()), &status);
    if (!iterator || U_FAILURE(status)) return simpleBoundaries(text);
    std::vector<int> starts;
    starts.reserve(text.size() + 1);
    for (int boundary = ubrk_first(iterator); boundary != UBRK_DONE; boundary = ubrk_next(iterator))
        starts.push_back(boundary);
    return starts;
}

} // namespace corvask
