#include "kit/git/display_columns.h"

#include <unicode/uchar.h>

namespace corvask {

namespace {

constexpr int tabColumns = 4;

// The scalars that take two columns: Hangul Jamo, CJK, Hangul syllables, compatibility ideographs,
// vertical and full-width forms, emoji and the supplementary ideographic planes.
bool isWide(char32_t scalar) {
    struct Span {
        char32_t first;
        char32_t last;
    };
    static constexpr Span wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x4DBF},   {0x4E00, 0xA4CF},
        {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F300, 0x1FAFF}, {0x20000, 0x3FFFD},
    };
    for (const Span& span : wide)
        if (scalar >= span.first && scalar <= span.last) return true;
    return false;
}

int scalarWidth(char32_t scalar) {
    if (scalar == u'\t') return tabColumns;
    if (scalar < 0x300) return 1; // below the combining marks nothing is narrower or wider
    const int category = u_charType(UChar32(scalar));
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK) return 0;
    if ((scalar >= 0xFE00 && scalar <= 0xFE0F) || scalar == 0x200D) return 0;
    return isWide(scalar) ? 2 : 1;
}

} // namespace

int DisplayColumns::width(QStringView text) {
    int columns = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            columns += scalarWidth(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else {
            columns += scalarWidth(char32_t(unit.unicode()));
        }
    }
    return columns;
}

} // namespace corvask
