#include "kit/syntax/grapheme_clusters.h"

#include <memory>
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

// In pure ASCII every code unit is a character of its own, except a line feed after a carriage return.
// Without ICU (never expected) the same rule at least keeps surrogate pairs whole.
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

} // namespace

bool GraphemeClusters::isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

std::vector<int> GraphemeClusters::boundaries(QStringView text) {
    if (isAscii(text)) return simpleBoundaries(text);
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
