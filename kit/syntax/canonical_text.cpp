#include "kit/syntax/canonical_text.h"

#include <algorithm>
#include <unicode/unorm2.h>

namespace corvask {

namespace {

const UNormalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

bool CanonicalText::isPlainlyComposed(QStringView text) {
    // The highest code unit, without an early exit, so that the loop is vectorized: most texts are
    // plain and are read whole anyway.
    char16_t highest = 0;
    for (const QChar c : text)
        highest = std::max(highest, c.unicode());
    return highest < 0x300;
}

QString CanonicalText::composed(QStringView text) {
    if (isPlainlyComposed(text) || !nfc()) return text.toString();
    QString result(text.size() + 8, Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            unorm2_normalize(nfc(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                             reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
        if (U_SUCCESS(status)) {
            result.truncate(length);
            return result;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        result.resize(length); // the length the composed form needs
    }
    return text.toString();
}

bool CanonicalText::equal(QStringView a, QStringView b) {
    if (a == b) return true;
    if (isPlainlyComposed(a) && isPlainlyComposed(b)) return false;
    return composed(a) == composed(b);
}

} // namespace corvask
