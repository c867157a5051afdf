/*
 * Moves one pointer, p, over bytes that the caller owns and must keep alive while reading. The
 * typed reads start with peek(), which passes white space and refuses the end of the data. Errors
 * leave through fail(), which reports the offset of p, so code that has looked ahead first sets p
 * to the place to blame. One flag, firstInContainer, serves all nesting levels: opening a
 * container sets it, and nextKey() and nextElement() clear it. This works as long as the caller
 * consumes a member's or element's value before asking for the next.
 */
#include "kit/json/json_reader.h"

#include "kit/error.h"
#include "kit/terminalstyle/c_number.h"

#include <cmath>
#include <cstring>

namespace corvask {

namespace {
// Bounds the recursion of skipValue(), and so its stack use, on deeply nested input. The outermost
// value has depth 0.
constexpr int maximumDepth = 512;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

JsonReader::JsonReader(QByteArrayView data)
    : begin(data.data()), p(data.data()), end(data.data() + data.size()) {}

void JsonReader::fail(const char* what) const {
    throw PlainError(QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(p - begin));
}

void JsonReader::skipSpace() {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
}

// Leaves the character unread. Once it returns, p is before end, so callers may read *p without a
// check of their own.
char JsonReader::peek() {
    skipSpace();
    if (p == end) fail("unexpected end of data");
    return *p;
}

void JsonReader::expect(char c, const char* what) {
    if (peek() != c) fail(what);
    ++p;
}

void JsonReader::beginObject() {
    expect('{', "expected an object");
    firstInContainer = true;
}

// For {"a":1} the first call finds the flag set and wants no comma, the second sees the brace and
// returns false. After a comma a name must follow, so {"a":1,} fails.
bool JsonReader::nextKey(QString& key) {
    if (peek() == '}') {
        ++p;
        // An empty container still has the flag set from its opening. Without this line, the outer
        // array in [{},1] would not ask for its comma.
        firstInContainer = false;
        return false;
    }
    if (!firstInContainer) expect(',', "expected ',' or '}'");
    firstInContainer = false;
    if (peek() != '"') fail("expected a member name");
    string(key);
    expect(':', "expected ':'");
    return true;
}

void JsonReader::beginArray() {
    expect('[', "expected an array");
    firstInContainer = true;
}

// Takes the comma but does not look at the element. In [1,] the second call returns true, and the
// integer() or skip() that follows fails on the bracket.
bool JsonReader::nextElement() {
    if (peek() == ']') {
        ++p;
        firstInContainer = false;
        return false;
    }
    if (!firstInContainer) expect(',', "expected ',' or ']'");
    firstInContainer = false;
    return true;
}

QString JsonReader::string() {
    QString text;
    string(text);
    return text;
}

void JsonReader::string(QString& into) {
    expect('"', "expected a string");
    // Find the closing quote first: the UTF-16 form never has more units than the UTF-8 bytes.
    const char* start = p;
    const char* q = start;
    while (true) {
        const void* found = std::memchr(q, '"', end - q);
        if (!found) fail("unterminated string");
        q = static_cast<const char*>(found);
        // A quote after an odd run of backslashes is escaped and the search goes on; after an even
        // run it closes the string. So \" continues, while \\" ends, its first backslash escaping
        // the second.
        qsizetype backslashes = 0;
        for (const char* b = q - 1; b >= start && *b == '\\'; --b)
            ++backslashes;
        if (backslashes % 2 == 0) break;
        ++q;
    }
    const char* stop = q;
    into.resize(stop - start);
    char16_t* out = reinterpret_cast<char16_t*>(into.data());
    char16_t* const outStart = out;
    const char* s = start;
    while (s < stop) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c >= 0x20 && c < 0x80 && c != '\\') {
            *out++ = c;
            ++s;
            continue;
        }
        if (c < 0x20) {
            p = s;
            fail("control character in string");
        }
        if (c == '\\') {
            if (s + 1 >= stop) {
                p = s;
                fail("bad escape");
            }
            const char e = s[1];
            s += 2;
            switch (e) {
            case '"':
                *out++ = '"';
                break;
            case '\\':
                *out++ = '\\';
                break;
            case '/':
                *out++ = '/';
                break;
            case 'b':
                *out++ = '\b';
                break;
            case 'f':
                *out++ = '\f';
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 't':
                *out++ = '\t';
                break;
            case 'u': {
                // Reads four hex digits at s and moves past them. It is bounded by stop, so a
                // short escape cannot run on into the closing quote and what follows it.
                auto unit = [&]() -> char16_t {
                    if (stop - s < 4) {
                        p = s;
                        fail("bad \\u escape");
                    }
                    int value = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hexValue(s[i]);
                        if (digit < 0) {
                            p = s;
                            fail("bad \\u escape");
                        }
                        value = value * 16 + digit;
                    }
                    s += 4;
                    return char16_t(value);
                };
                const char16_t first = unit();
                if (QChar::isHighSurrogate(first)) {
                    if (stop - s < 2 || s[0] != '\\' || s[1] != 'u') {
                        p = s;
                        fail("unpaired surrogate escape");
                    }
                    s += 2;
                    const char16_t second = unit();
                    if (!QChar::isLowSurrogate(second)) {
                        p = s;
                        fail("unpaired surrogate escape");
                    }
                    *out++ = first;
                    *out++ = second;
                } else if (first >= 0xdc80 && first <= 0xdcff) {
                    *out++ = first; // a kept byte of a name that is not UTF-8, as the writer escapes it
                } else if (QChar::isLowSurrogate(first)) {
                    p = s;
                    fail("unpaired surrogate escape");
                } else {
                    *out++ = first;
                }
                break;
            }
            default:
                // s is already past the escape letter, so one step back reports the letter itself.
                p = s - 1;
                fail("bad escape");
            }
            continue;
        }
        // A multi-byte UTF-8 sequence, checked for overlong forms, surrogates and the range limit.
        int length;
        char32_t scalar;
        char32_t minimum;
        // The lead byte gives the length and the top bits; minimum is the smallest value that
        // needs that length. Stray continuation bytes, 0xc0 and 0xc1 (overlong by nature) and
        // bytes above 0xf4 match no range and fail.
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2, scalar = c & 0x1f, minimum = 0x80;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3, scalar = c & 0x0f, minimum = 0x800;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4, scalar = c & 0x07, minimum = 0x10000;
        } else {
            p = s;
            fail("invalid UTF-8");
        }
        if (stop - s < length) {
            p = s;
            fail("invalid UTF-8");
        }
        for (int i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(s[i]);
            if ((next & 0xc0) != 0x80) {
                p = s;
                fail("invalid UTF-8");
            }
            // Each continuation byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
            scalar = (scalar << 6) | (next & 0x3f);
        }
        // The sequence e0 80 80 decodes to 0, below the 0x800 that three bytes require, so it is
        // refused here.
        if (scalar < minimum || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff)) {
            p = s;
            fail("invalid UTF-8");
        }
        s += length;
        if (scalar >= 0x10000) {
            *out++ = QChar::highSurrogate(scalar);
            *out++ = QChar::lowSurrogate(scalar);
        } else {
            *out++ = char16_t(scalar);
        }
    }
    into.resize(out - outStart);
    p = stop + 1;
}

// skipNumber() checks the syntax and finds the end; the text between is then converted. Digits
// alone are added up exactly, and a number with a fraction or exponent goes through double, so
// 1.5e1 reads as 15 and 1.5 fails.
qint64 JsonReader::integer() {
    const char c = peek();
    if (c != '-' && !isDigit(c)) fail("expected an integer");
    const char* start = p;
    skipNumber();
    const char* stop = p;
    const bool negative = *start == '-';
    const char* digits = start + (negative ? 1 : 0);
    const char* q = digits;
    while (q < stop && isDigit(*q))
        ++q;
    if (q == stop) {
        // Plain integer syntax: accumulate with an overflow check.
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        quint64 value = 0;
        for (const char* d = digits; d < stop; ++d) {
            const unsigned digit = unsigned(*d - '0');
            // Tests before multiplying, so value never wraps. For a positive number,
            // 922337203685477580 may still take a 7 but not an 8, since (limit - 8) / 10 is one
            // less.
            if (value > (limit - digit) / 10) {
                p = start;
                fail("integer out of range");
            }
            value = value * 10 + digit;
        }
        // Negating in unsigned lets a magnitude of 2^63 become the smallest qint64 without signed
        // overflow.
        return negative ? qint64(0 - value) : qint64(value);
    }
    // Read in the C locale: the user's locale may want a decimal comma.
    const std::optional<double> number = CNumber::parse(QString::fromLatin1(start, stop - start));
    // A failed parse becomes 0, which would pass the range tests, so the condition below asks for
    // number itself too.
    const double value = number.value_or(0);
    // 2^63 itself is out of range; -2^63 is the smallest value that fits.
    if (!number || value != std::floor(value) || value < -9223372036854775808.0 ||
        value >= 9223372036854775808.0) {
        p = start;
        fail("not a whole number in range");
    }
    return qint64(value);
}

bool JsonReader::boolean() {
    const char c = peek();
    if (c == 't') {
        literal("true");
        return true;
    }
    if (c == 'f') {
        literal("false");
        return false;
    }
    fail("expected true or false");
}

bool JsonReader::null() {
    if (peek() != 'n') return false;
    literal("null");
    return true;
}

// Compares the word alone, not what follows it: in [truex] the x is left for nextElement(), which
// fails for want of a comma.
void JsonReader::literal(const char* word) {
    const size_t length = std::strlen(word);
    if (size_t(end - p) < length || std::memcmp(p, word, length) != 0) fail("bad literal");
    p += length;
}

// Follows the JSON number grammar without converting, starting at p with no white space skipped.
// Nothing may follow a leading zero but a fraction or exponent: 012 ends after the 0, and the
// leftover 1 makes the next structural read fail.
void JsonReader::skipNumber() {
    if (p < end && *p == '-') ++p;
    if (p == end || !isDigit(*p)) fail("bad number");
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !isDigit(*p)) fail("bad number");
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !isDigit(*p)) fail("bad number");
        while (p < end && isDigit(*p))
            ++p;
    }
}

void JsonReader::skip() {
    skipValue(0);
}

// Goes through the same readers as a caller would, so skipped values get the same syntax checks.
// Strings are decoded into scratch and dropped.
void JsonReader::skipValue(int depth) {
    if (depth > maximumDepth) fail("nested too deeply");
    QString scratch;
    switch (peek()) {
    case '{':
        beginObject();
        while (nextKey(scratch))
            skipValue(depth + 1);
        break;
    case '[':
        beginArray();
        while (nextElement())
            skipValue(depth + 1);
        break;
    case '"':
        string(scratch);
        break;
    case 't':
    case 'f':
        boolean();
        break;
    case 'n':
        literal("null");
        break;
    default:
        if (*p != '-' && !isDigit(*p)) fail("expected a value");
        skipNumber();
    }
}

// The other reads stop right after their value, so without this call the x in "{} x" would go
// unnoticed.
void JsonReader::finish() {
    skipSpace();
    if (p != end) fail("data after the document");
}

} // namespace corvask
