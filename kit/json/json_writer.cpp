/*
 * Appends JSON tokens to a buffer that the caller owns. Keys and values first call separate(),
 * which writes a comma unless the token opens its container or follows a key. Two flags serve all
 * nesting levels, since closing a container clears first and the next sibling then gets its comma.
 * The caller pairs begin and end calls and writes one value after each key.
 */
#include "kit/json/json_writer.h"

#include <cstring>

namespace corvask {

namespace {
constexpr char hexDigits[] = "0123456789abcdef";
}

void JsonWriter::key(QStringView name) {
    separate();
    appendEscaped(name);
    out += ':';
    afterKey = true;
}

// The name is copied as it stands, so it must be ASCII text that needs no escaping.
void JsonWriter::key(const char* latin1Name) {
    separate();
    out += '"';
    out += latin1Name;
    out += "\":";
    afterKey = true;
}

void JsonWriter::string(QStringView text) {
    separate();
    appendEscaped(text);
}

void JsonWriter::integer(qint64 value) {
    separate();
    // Filled from the back. The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Work in unsigned so the most negative value does not overflow.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // Runs at least once, so zero is written as "0" rather than as nothing.
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    out.append(p, end - p);
}

void JsonWriter::boolean(bool value) {
    separate();
    out += value ? "true" : "false";
}

void JsonWriter::appendEscaped(QStringView text) {
    // At most 6 bytes per UTF-16 unit (a \u00XX escape); reserve once, then write through a pointer.
    const qsizetype start = out.size();
    out.resize(start + 2 + text.size() * 6);
    char* p = out.data() + start;
    *p++ = '"';
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            switch (c) {
            case '"':
                *p++ = '\\';
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                *p++ = '\\';
                break;
            case '/':
                *p++ = '\\';
                *p++ = '/';
                break;
            case '\b':
                *p++ = '\\';
                *p++ = 'b';
                break;
            case '\f':
                *p++ = '\\';
                *p++ = 'f';
                break;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                break;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                break;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                break;
            default:
                if (c < 0x20) {
                    std::memcpy(p, "\\u00", 4);
                    p += 4;
                    *p++ = hexDigits[c >> 4];
                    *p++ = hexDigits[c & 0xf];
                } else {
                    *p++ = char(c);
                }
            }
            continue;
        }
        char32_t scalar = c;
        // A full pair joins into one scalar and uses up both units; s < end keeps a high half at
        // the very end from reading past the text.
        if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            scalar = QChar::surrogateToUcs4(c, *s++);
        } else if (c >= 0xdc80 && c <= 0xdcff) {
            // A byte of a name that is not UTF-8 (ByteText): escaped, so the name reads back as itself.
            std::memcpy(p, "\\udc", 4);
            p += 4;
            *p++ = hexDigits[(c >> 4) & 0xf];
            *p++ = hexDigits[c & 0xf];
            continue;
        } else if (QChar::isSurrogate(c)) {
            scalar = 0xfffd; // an unpaired half has no UTF-8 form
        }
        // The lead byte holds the length mark and top bits, later bytes six bits each: U+00E9
        // becomes c3 a9.
        if (scalar < 0x800) {
            *p++ = char(0xc0 | (scalar >> 6));
            *p++ = char(0x80 | (scalar & 0x3f));
        } else if (scalar < 0x10000) {
            *p++ = char(0xe0 | (scalar >> 12));
            *p++ = char(0x80 | ((scalar >> 6) & 0x3f));
            *p++ = char(0x80 | (scalar & 0x3f));
        } else {
            *p++ = char(0xf0 | (scalar >> 18));
            *p++ = char(0x80 | ((scalar >> 12) & 0x3f));
            *p++ = char(0x80 | ((scalar >> 6) & 0x3f));
            *p++ = char(0x80 | (scalar & 0x3f));
        }
    }
    *p++ = '"';
    // Cuts the reserve down to what was written.
    out.resize(p - out.constData());
}

} // namespace corvask
