/*
 * Turns TOML text into one flat table of dotted keys in a single forward pass. The text is first
 * decoded to code points, and one cursor then moves over them; each helper leaves it where the
 * next one continues. The main loop takes a header or a key and value per turn, then drops the
 * rest of the line, so a bad entry does not stop the reading. Inline tables store their leaves
 * directly, while other values are returned to the loop, which stores them under the current
 * header's prefix.
 */
#include "kit/terminalstyle/mini_toml.h"

#include "kit/terminalstyle/c_number.h"

#include <string>

namespace corvask {

namespace {

using MiniTOML::Table;
using MiniTOML::Value;

// Arrays and inline tables nested deeper than this are unreadable values, not a stack overflow.
constexpr int maxDepth = 128;

// Keys under an array-of-tables header start with NUL and are never stored.
constexpr char16_t arrayTableMarker = 0;

// The ASCII range from tab to carriage return includes the line feed, so skipping white space also
// crosses lines. Where the end of a line matters, skipBlank is used instead.
bool isWhitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return QChar::isSpace(c);
}

// Beyond ASCII any letter or number counts, so an unquoted key such as größe is read whole.
bool isKeyCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    return QChar::isLetterOrNumber(c);
}

// Code points with CRLF folded to LF, so both line ends read alike; a lone CR is plain white space.
std::u32string codePoints(const QString& text) {
    std::u32string points;
    // An upper bound: a surrogate pair gives one point from two units, and a folded CRLF one from
    // two.
    points.reserve(std::size_t(text.size()));
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit == u'\r' && i + 1 < size && units[i + 1] == u'\n') continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            points.push_back(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            // A surrogate without its partner lands here and is kept as a point of its own.
            points.push_back(unit);
        }
    }
    return points;
}

QString fromPoints(const char32_t* begin, std::size_t count) {
    return QString::fromUcs4(begin, qsizetype(count));
}

class Reader {
  public:
    explicit Reader(const QString& source) : text(codePoints(source)), size(text.size()) {}

    Table read() {
        // Stays in force until the next header: after [colors.primary], the line background = "x"
        // is stored as colors.primary.background.
        QString prefix; // the current table's dotted key followed by ".", or empty at top level
        while (true) {
            skipTrivia();
            if (atEnd()) break;
            if (text[pos] == '[') {
                ++pos;
                const bool arrayHeader = !atEnd() && text[pos] == '[';
                if (arrayHeader) ++pos;
                const QStringList parts = readKey();
                // Whatever follows the header on its line, a comment for instance, is dropped.
                skipLine();
                // The marker makes store() drop all keys up to the next header. Their values are
                // still parsed, so that a string or array spanning several lines is passed over
                // correctly.
                if (arrayHeader)
                    prefix = QString(QChar(arrayTableMarker)) + QLatin1Char('.');
                else
                    prefix = parts.isEmpty() ? QString() : parts.join(QLatin1Char('.')) + QLatin1Char('.');
                continue;
            }
            const QStringList parts = readKey();
            skipBlank();
            if (!parts.isEmpty() && !atEnd() && text[pos] == '=') {
                ++pos;
                skipBlank();
                const QString key = prefix + parts.join(QLatin1Char('.'));
                // An inline table has no value of its own to return. It writes its leaves itself,
                // and those stored before a broken entry stay in the table.
                if (!atEnd() && text[pos] == '{')
                    readInlineTable(key, 0);
                else if (auto value = readValue(0))
                    store(key, std::move(*value));
            }
            // Runs after good and bad entries alike. It also guarantees progress: a line where
            // readKey consumes nothing is still passed, so the loop cannot stand still.
            skipLine();
        }
        // The table is a member, not a local, so without the move it would be copied. Afterwards
        // the reader is used up.
        return std::move(table);
    }

  private:
    // Lies outside the Unicode range, so a comparison with at() simply fails past the end and
    // needs no bounds check of its own.
    static constexpr char32_t noCharacter = 0xFFFFFFFF;

    bool atEnd() const { return pos >= size; }
    char32_t at(std::size_t index) const { return index < size ? text[index] : noCharacter; }

    void store(const QString& key, Value value) {
        if (key.startsWith(QChar(arrayTableMarker))) return;
        // Inserting replaces an earlier value, so the last of several equal keys wins.
        table.insert(key, std::move(value));
    }

    void skipBlank() {
        while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    }

    void skipTrivia() {
        while (!atEnd()) {
            if (isWhitespace(text[pos])) {
                ++pos;
            } else if (text[pos] == '#') {
                // Stops on the line feed, which the next turn of the loop consumes as white space.
                while (!atEnd() && text[pos] != '\n')
                    ++pos;
            } else {
                break;
            }
        }
    }

    // Up to and including the next line feed.
    void skipLine() {
        while (!atEnd() && text[pos] != '\n')
            ++pos;
        if (!atEnd()) ++pos;
    }

    // Dotted parts, bare or quoted; also consumes up to two closing brackets of a header.
    QStringList readKey() {
        QStringList parts;
        while (true) {
            skipBlank();
            if (atEnd()) break;
            const char32_t c = text[pos];
            if (c == '"' || c == '\'') {
                std::optional<QString> part = readString();
                if (!part) break;
                parts.append(std::move(*part));
            } else {
                const std::size_t start = pos;
                while (!atEnd() && isKeyCharacter(text[pos]))
                    ++pos;
                // Nothing readable as a key here. The parts gathered so far are returned, and
                // callers treat an empty list as no key.
                if (pos == start) break;
                parts.append(fromPoints(text.data() + start, pos - start));
            }
            skipBlank();
            if (atEnd() || text[pos] != '.') break;
            ++pos;
        }
        if (at(pos) == ']') {
            ++pos;
            if (at(pos) == ']') ++pos;
        }
        return parts;
    }

    // The cursor is on the opening quote. Absent when the string is not closed.
    std::optional<QString> readString() {
        const char32_t quote = text[pos++];
        const bool basic = quote == '"';
        bool multiLine = false;
        // Two more quotes open a multi-line string. For the empty string "" the second test fails,
        // so the loop meets the closing quote at once and returns an empty slice.
        if (at(pos) == quote && at(pos + 1) == quote) {
            pos += 2;
            multiLine = true;
        }
        const std::size_t start = pos;
        std::u32string unescaped; // used only once an escape turns up
        bool escaped = false;
        // Without escapes the result is a slice of the source between start and end. With them the
        // buffer already holds the whole text and end is not used.
        auto finish = [&](std::size_t end) {
            if (!escaped) return fromPoints(text.data() + start, end - start);
            return fromPoints(unescaped.data(), unescaped.size());
        };
        while (!atEnd()) {
            const char32_t c = text[pos];
            if (c == quote) {
                if (!multiLine) {
                    ++pos;
                    return finish(pos - 1);
                }
                if (at(pos + 1) == quote && at(pos + 2) == quote) {
                    pos += 3;
                    return finish(pos - 3);
                }
            } else if (c == '\\' && basic) {
                if (pos + 1 >= size) {
                    pos = size;
                    return std::nullopt;
                }
                // The first escape copies everything before the backslash; from then on each
                // character is appended. For a\tb the buffer goes from "a" to "a" and a tab, then
                // gains "b".
                if (!escaped) unescaped.assign(text.data() + start, pos - start);
                escaped = true;
                const char32_t next = text[pos + 1];
                // Any character other than n and t stands for itself, which covers the escaped
                // quote and backslash.
                unescaped.push_back(next == 'n' ? U'\n' : next == 't' ? U'\t' : next);
                pos += 2;
                continue;
            } else if (c == '\n' && !multiLine) {
                // The cursor stays on the line feed, so the caller's skipLine ends right there and
                // an unclosed single-line string costs no more than its own line.
                return std::nullopt;
            }
            if (escaped) unescaped.push_back(c);
            ++pos;
        }
        return std::nullopt;
    }

    // `depth` counts the arrays and inline tables around the value.
    std::optional<Value> readValue(int depth) {
        if (atEnd()) return std::nullopt;
        const char32_t c = text[pos];
        if (c == '"' || c == '\'') {
            std::optional<QString> string = readString();
            if (!string) return std::nullopt;
            return Value::fromString(std::move(*string));
        }
        if (c == '[') {
            // Depth starts at 0, so levels 0 to 127 are read and the 129th is refused. This bounds
            // the recursion through readValue.
            if (depth >= maxDepth) return std::nullopt;
            ++pos;
            Value::Array elements;
            while (true) {
                skipTrivia();
                if (atEnd()) return std::nullopt;
                if (text[pos] == ']') {
                    ++pos;
                    return Value::fromArray(std::move(elements));
                }
                std::optional<Value> element = readValue(depth + 1);
                // One unreadable element makes the whole array absent, rather than giving a list
                // with shifted positions.
                if (!element) return std::nullopt;
                elements.push_back(std::move(*element));
                skipTrivia();
                // The comma is optional, and one before the bracket does no harm: [1 2,] gives two
                // elements.
                if (at(pos) == ',') ++pos;
            }
        }
        return readBareToken();
    }

    std::optional<Value> readBareToken() {
        const std::size_t start = pos;
        while (!atEnd()) {
            const char32_t c = text[pos];
            // The delimiter is left in place, because the enclosing array or inline table has to
            // see its own comma or closing bracket.
            if (isWhitespace(c) || c == ',' || c == ']' || c == '}' || c == '#') break;
            ++pos;
        }
        const std::u32string_view token(text.data() + start, pos - start);
        if (token == U"true") return Value::fromBool(true);
        if (token == U"false") return Value::fromBool(false);
        QString number;
        number.reserve(qsizetype(token.size()));
        for (const char32_t t : token) {
            // This test must come before the cast below, which would cut larger code points down
            // to 16 bits.
            if (t > 0x7f) return std::nullopt; // no number has such a character
            // Underscores only group digits: 1_000 is converted as 1000.
            if (t != '_') number.append(QChar(char16_t(t)));
        }
        const std::optional<double> converted = CNumber::parse(number);
        if (!converted) return std::nullopt;
        return Value::fromNumber(*converted);
    }

    // The cursor is on "{". Returns false only when nesting went too deep, which ends every enclosing table.
    bool readInlineTable(const QString& prefix, int depth) {
        if (depth >= maxDepth) return false;
        ++pos;
        while (true) {
            skipTrivia();
            if (at(pos) == '}') {
                ++pos;
                return true;
            }
            const QStringList parts = readKey();
            skipBlank();
            // Ends just this table, also at the end of the text. An enclosing table then goes on
            // from the cursor.
            if (parts.isEmpty() || atEnd() || text[pos] != '=') return true;
            ++pos;
            skipBlank();
            // For a = { b = { c = 1 } } the prefix grows from a to a.b and the one stored key is
            // a.b.c; a and a.b get no entry.
            const QString key = prefix + QLatin1Char('.') + parts.join(QLatin1Char('.'));
            if (at(pos) == '{') {
                if (!readInlineTable(key, depth + 1)) return false;
            } else {
                std::optional<Value> value = readValue(depth + 1);
                if (!value) return true;
                store(key, std::move(*value));
            }
            skipTrivia();
            if (at(pos) == ',') ++pos;
        }
    }

    // Must stay declared before size: members are initialised in declaration order, and the
    // constructor takes size from this one.
    const std::u32string text;
    const std::size_t size;
    std::size_t pos = 0;
    Table table;
};

} // namespace

std::optional<QString> MiniTOML::Value::string() const {
    if (const QString* text = std::get_if<QString>(&data)) return *text;
    return std::nullopt;
}

std::optional<double> MiniTOML::Value::number() const {
    if (const double* value = std::get_if<double>(&data)) return *value;
    return std::nullopt;
}

std::optional<bool> MiniTOML::Value::boolean() const {
    if (const bool* flag = std::get_if<bool>(&data)) return *flag;
    return std::nullopt;
}

// The pointer refers into this value, so it must not be used after the value is changed or
// destroyed.
const MiniTOML::Value::Array* MiniTOML::Value::array() const {
    return std::get_if<Array>(&data);
}

// Lets a setting be written as one string or as a list. Elements of other kinds are passed over,
// and a number or boolean gives an empty list.
QStringList MiniTOML::Value::strings() const {
    if (const QString* text = std::get_if<QString>(&data)) return {*text};
    QStringList texts;
    if (const Array* elements = std::get_if<Array>(&data))
        for (const Value& element : *elements)
            if (const QString* text = std::get_if<QString>(&element.data)) texts.append(*text);
    return texts;
}

MiniTOML::Table MiniTOML::parse(const QString& text) {
    return Reader(text).read();
}

} // namespace corvask
