/*
 * Turns bytes into QString text and back, with bytes that are not UTF-8 carried through as lone
 * low surrogates. Decoding takes runs of well-formed sequences whole and maps a byte that starts
 * none to 0xDC00 plus its value; encoding finds those units again and subtracts the same offset.
 * Both directions, and the version for display, rely on one test of what counts as a kept byte, so
 * a change to the range has to fit the decoder's offset too.
 */
#include "kit/process/byte_text.h"

namespace corvask {

namespace {

constexpr char16_t firstKept = 0xDC80;
constexpr char16_t lastKept = 0xDCFF;

// A kept byte is an unpaired low surrogate: the low half of a pair (U+10080 is D800 DC80) is a character.
bool isKept(QStringView text, qsizetype i) {
    // Decoding keeps only bytes from 0x80 up, as ASCII is well formed, hence the range's lower end
    // of 0xDC80.
    const char16_t c = text[i].unicode();
    return c >= firstKept && c <= lastKept && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at the start of the bytes, or 0 when there is none.
qsizetype sequenceLength(const unsigned char* p, qsizetype left) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    auto follows = [&](qsizetype k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && p[k] >= low && p[k] <= high;
    };
    // Leads C0 and C1 could only begin overlong forms, so they fall through to 0. The narrowed
    // second bytes below refuse the other overlong forms (E0 80 80) and values above U+10FFFF (F4
    // 90 80 80).
    if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
    if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
    if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0; // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
    if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
    if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
    return 0;
}

} // namespace

QString ByteText::decode(QByteArrayView bytes) {
    if (bytes.isValidUtf8()) return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype start = i;
        qsizetype length = 0;
        while (i < size && (length = sequenceLength(p + i, size - i)) > 0)
            i += length;
        if (i > start) text += QString::fromUtf8(bytes.sliced(start, i - start));
        // Just one byte is kept before the search resumes, so E2 82 41 becomes U+DCE2, U+DC82 and
        // a plain "A".
        if (i < size) text += QChar(char16_t(0xDC00 + p[i++]));
    }
    return text;
}

QByteArray ByteText::encode(QStringView text) {
    if (!holdsBytes(text)) return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isKept(text, i)) continue;
        bytes += text.sliced(start, i - start).toUtf8();
        bytes += char(text[i].unicode() - 0xDC00);
        start = i + 1;
    }
    bytes += text.sliced(start).toUtf8();
    return bytes;
}

bool ByteText::holdsBytes(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isKept(text, i)) return true;
    return false;
}

QString ByteText::shown(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isKept(text, i)) text[i] = QChar::ReplacementCharacter;
    return text;
}

} // namespace corvask
