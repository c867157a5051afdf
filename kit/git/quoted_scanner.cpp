/*
 * Splits a line into names by walking its bytes with a cursor that each next() call leaves just
 * after the name it returns. A quoted name is collected as bytes and decoded once at the end,
 * because an octal escape stands for one byte and a character may need several.
 */
#include "kit/git/quoted_scanner.h"

#include "kit/process/byte_text.h"

namespace corvask {

namespace {
bool isOctal(char byte) {
    return byte >= '0' && byte <= '7';
}
} // namespace

QuotedScanner::QuotedScanner(QStringView line) : bytes(ByteText::encode(line)) {}

std::optional<QString> QuotedScanner::next() {
    const qsizetype size = bytes.size();
    while (i < size && bytes[i] == ' ')
        ++i;
    if (i >= size) return std::nullopt;

    if (bytes[i] != '"') {
        const qsizetype start = i;
        while (i < size && bytes[i] != ' ')
            ++i;
        return ByteText::decode(QByteArrayView(bytes).sliced(start, i - start));
    }

    ++i;
    QByteArray collected;
    while (i < size) {
        const char byte = bytes[i];
        if (byte == '"') {
            // Moving past the closing quote ends the name, so "" gives an empty name, not an
            // absent one.
            ++i;
            break;
        }
        // A backslash that ends the line has nothing to escape and is kept.
        if (byte != '\\' || i + 1 == size) {
            collected += byte;
            ++i;
            continue;
        }
        const char escaped = bytes[i + 1];
        if (isOctal(escaped)) {
            int value = 0;
            qsizetype j = i + 1;
            // One escape takes at most three digits: \303\251 gives the bytes 0xC3 and 0xA9,
            // together é.
            for (int digits = 0; digits < 3 && j < size && isOctal(bytes[j]); ++digits, ++j)
                value = value * 8 + (bytes[j] - '0');
            // Three digits can reach 511, so only the low eight bits are kept.
            collected += char(value & 0xff);
            i = j;
            continue;
        }
        switch (escaped) {
        case 'a':
            collected += '\a';
            break;
        case 'b':
            collected += '\b';
            break;
        case 'f':
            collected += '\f';
            break;
        case 'n':
            collected += '\n';
            break;
        case 'r':
            collected += '\r';
            break;
        case 't':
            collected += '\t';
            break;
        case 'v':
            collected += '\v';
            break;
        default:
            collected += escaped;
            break; // the quote, the backslash and any other byte stand for themselves
        }
        i += 2;
    }
    return ByteText::decode(collected);
}

} // namespace corvask
