#include "kit/git/inline_change.h"

#include "kit/syntax/canonical_text.h"
#include "kit/syntax/grapheme_clusters.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unicode/uchar.h>

namespace corvask {

namespace {

using Range = InlineChange::Range;

enum class CharacterClass : quint8 { word, whitespace, other };

CharacterClass classBeyondAscii(char32_t scalar) {
    const UChar32 c = UChar32(scalar);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        return CharacterClass::word;
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return CharacterClass::whitespace;
    return CharacterClass::other;
}

// The classes of the ASCII characters, looked up rather than tested: most lines are mostly ASCII.
constexpr std::array<CharacterClass, 128> asciiClasses = [] {
    std::array<CharacterClass, 128> classes{};
    for (char32_t c = 0; c < 128; ++c) {
        classes[c] = CharacterClass::other;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
            classes[c] = CharacterClass::word;
        else if (c == u' ' || (c >= 0x09 && c <= 0x0D))
            classes[c] = CharacterClass::whitespace;
    }
    return classes;
}();

inline CharacterClass classOf(char32_t scalar) {
    return scalar < 0x80 ? asciiClasses[scalar] : classBeyondAscii(scalar);
}

// A line cut into user-perceived characters.
struct Characters {
    QStringView text;
    std::vector<int> starts; // UTF-16 offset of each character, then the text's length
    // Below U+0300 each code unit is a character of its own and in composed form already, which spares
    // most lines the Unicode tables.
    bool plain;

    explicit Characters(QStringView text)
        : text(text), starts(GraphemeClusters::boundaries(text)),
          plain(CanonicalText::isPlainlyComposed(text)) {}

    int count() const { return int(starts.size()) - 1; }
    QStringView at(int k) const {
        return text.mid(starts[size_t(k)], starts[size_t(k) + 1] - starts[size_t(k)]);
    }
    QStringView slice(int lower, int upper) const {
        return text.mid(starts[size_t(lower)], starts[size_t(upper)] - starts[size_t(lower)]);
    }
    // The class of character k, by its first scalar.
    CharacterClass classAt(int k) const {
        const int start = starts[size_t(k)];
        const QChar unit = text[start];
        if (unit.isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            return classOf(QChar::surrogateToUcs4(unit, text[start + 1]));
        return classOf(unit.unicode());
    }
    bool isWordAt(int k) const { return classAt(k) == CharacterClass::word; }
    bool equalAt(int k, const Characters& other, int otherK) const {
        return CanonicalText::equal(at(k), other.at(otherK));
    }
};

struct Token {
    QStringView text; // a slice of the line
    Range range;      // in characters
    CharacterClass kind = CharacterClass::other;
    int length() const { return range.upperBound - range.lowerBound; }
};

// Runs of word characters, runs of whitespace, and every other character alone.
std::vector<Token> tokens(const Characters& characters) {
    std::vector<Token> result;
    const int count = characters.count();
    result.reserve(size_t(count / 2 + 1));
    if (characters.plain) {
        // A character is a code unit here, so the classes are read straight from the text.
        const QStringView text = characters.text;
        for (int k = 0; k < count;) {
            const CharacterClass kind = classOf(text[k].unicode());
            int end = k + 1;
            if (kind != CharacterClass::other)
                while (end < count && classOf(text[end].unicode()) == kind)
                    ++end;
            result.push_back({text.mid(k, end - k), {k, end}, kind});
            k = end;
        }
        return result;
    }
    for (int k = 0; k < count;) {
        const CharacterClass kind = characters.classAt(k);
        int end = k + 1;
        if (kind != CharacterClass::other)
            while (end < count && characters.classAt(end) == kind)
                ++end;
        result.push_back({characters.slice(k, end), {k, end}, kind});
        k = end;
    }
    return result;
}

// Gives equal tokens equal ids: the distinct tokens of the first list are numbered from 0, and a token of
// the second list that the first lacks gets -1. Tokens are compared in composed form, each normalized
// once; the tokens of a plain line are composed already.
class TokenIds {
  public:
    TokenIds(const std::vector<Token>& tokens, bool plain) {
        size_t capacity = 16;
        while (capacity < tokens.size() * 2)
            capacity *= 2;
        buckets.assign(capacity, -1);
        keys.reserve(tokens.size());
        ids.reserve(tokens.size());
        for (const Token& token : tokens)
            ids.push_back(find(plain ? token.text : key(token.text), true));
    }

    const std::vector<int>& first() const { return ids; }

    std::vector<int> of(const std::vector<Token>& tokens, bool plain) {
        std::vector<int> result;
        result.reserve(tokens.size());
        for (const Token& token : tokens)
            result.push_back(find(plain ? token.text : key(token.text), false));
        return result;
    }

  private:
    std::vector<int> buckets; // open addressing: an index into keys, or -1
    std::vector<QStringView> keys;
    std::vector<size_t> hashes;
    std::vector<int> ids;
    std::vector<QString> composedTexts; // owners of the keys that had to be normalized

    QStringView key(QStringView text) {
        if (CanonicalText::isPlainlyComposed(text)) return text;
        QString composed = CanonicalText::composed(text);
        if (composed == text) return text;
        composedTexts.push_back(std::move(composed));
        return composedTexts.back();
    }

    // Tokens are a few code units long, where a plain multiplicative hash beats Qt's general one.
    static size_t hashOf(QStringView text) {
        size_t hash = 0xcbf29ce484222325u;
        for (const QChar unit : text)
            hash = (hash ^ unit.unicode()) * 0x100000001b3u;
        return hash ^ (hash >> 29);
    }

    static bool sameUnits(QStringView a, QStringView b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
    }

    int find(QStringView text, bool adding) {
        const size_t hash = hashOf(text);
        const size_t mask = buckets.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const int index = buckets[slot];
            if (index < 0) {
                if (!adding) return -1;
                buckets[slot] = int(keys.size());
                keys.push_back(text);
                hashes.push_back(hash);
                return buckets[slot];
            }
            if (hashes[size_t(index)] == hash && sameUnits(keys[size_t(index)], text)) return index;
        }
    }
};

// For lines with too many tokens to compare: the stretch between the common start and the common end,
// widened to whole words.
QList<Range> fallbackRange(const Characters& line, const Characters& other) {
    const int lineLength = line.count();
    const int otherLength = other.count();
    const int shorter = std::min(lineLength, otherLength);
    int prefix = 0;
    while (prefix < shorter && line.equalAt(prefix, other, prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix &&
           line.equalAt(lineLength - 1 - suffix, other, otherLength - 1 - suffix))
        ++suffix;
    if (prefix >= lineLength - suffix) return {};
    if (4 * qint64(prefix + suffix) < std::max(lineLength, otherLength)) return {};
    int start = prefix;
    while (start > 0 && line.isWordAt(start - 1) && line.isWordAt(start))
        --start;
    int end = lineLength - suffix;
    while (end < lineLength && line.isWordAt(end - 1) && line.isWordAt(end))
        ++end;
    return {Range{start, end}};
}

} // namespace

QHash<int, int> InlineChange::pairs(const DiffHunk& hunk) {
    QHash<int, int> result;
    const std::vector<int> partner = partners(hunk);
    for (int index = 0; index < int(partner.size()); ++index)
        if (partner[size_t(index)] >= 0) result.insert(index, partner[size_t(index)]);
    return result;
}

std::vector<int> InlineChange::partners(const DiffHunk& hunk) {
    PartnerReader reader(hunk);
    reader.read(std::numeric_limits<int>::max());
    return reader.take();
}

InlineChange::PartnerReader::PartnerReader(const DiffHunk& hunk)
    : m_hunk(&hunk), m_partners(size_t(hunk.lines.size()), -1) {}

void InlineChange::PartnerReader::flush() {
    for (int k = 0; k < m_removedCount && k < m_addedCount; ++k) {
        m_partners[size_t(m_removedStart + k)] = m_addedStart + k;
        m_partners[size_t(m_addedStart + k)] = m_removedStart + k;
    }
    m_removedCount = m_addedCount = 0;
}

int InlineChange::PartnerReader::read(int limit) {
    const QList<DiffLine>& lines = m_hunk->lines;
    const int end = int(std::min<qint64>(lines.size(), qint64(m_next) + limit));
    const int start = m_next;
    for (; m_next < end; ++m_next) {
        switch (lines[m_next].kind) {
        case DiffLine::Kind::context:
            flush();
            break;
        case DiffLine::Kind::added:
            if (m_addedCount == 0) m_addedStart = m_next;
            ++m_addedCount;
            break;
        case DiffLine::Kind::removed:
            if (m_addedCount > 0) flush();
            if (m_removedCount == 0) m_removedStart = m_next;
            ++m_removedCount;
            break;
        }
    }
    if (atEnd()) flush();
    return m_next - start;
}

QList<Range> InlineChange::ranges(QStringView line, QStringView other) {
    const Characters lineCharacters(line);
    const Characters otherCharacters(other);
    const std::vector<Token> lineTokens = tokens(lineCharacters);
    const std::vector<Token> otherTokens = tokens(otherCharacters);
    if (qint64(lineTokens.size()) * qint64(otherTokens.size()) > maximumComparison)
        return fallbackRange(lineCharacters, otherCharacters);

    TokenIds ids(lineTokens, lineCharacters.plain);
    const std::vector<int> otherIds = ids.of(otherTokens, otherCharacters.plain);
    const std::vector<bool> common = commonTokens(ids.first(), otherIds);

    qint64 commonLength = 0;
    for (size_t t = 0; t < lineTokens.size(); ++t)
        if (common[t]) commonLength += lineTokens[t].length();
    if (4 * commonLength < std::max(lineCharacters.count(), otherCharacters.count())) return {};

    // Changed tokens, as spans of token indexes; a span grows over common whitespace to the next change.
    const auto isWhitespace = [&](int t) { return lineTokens[size_t(t)].kind == CharacterClass::whitespace; };
    struct Span {
        int first;
        int last;
    };
    std::vector<Span> spans;
    for (int t = 0; t < int(lineTokens.size()); ++t) {
        if (common[size_t(t)]) continue;
        bool joins = !spans.empty();
        for (int between = joins ? spans.back().last + 1 : t; between < t && joins; ++between)
            joins = isWhitespace(between);
        if (joins)
            spans.back().last = t;
        else
            spans.push_back({t, t});
    }

    // Whitespace runs are whole tokens, so trimming a span drops whitespace tokens at its ends.
    QList<Range> result;
    for (Span span : spans) {
        while (span.first <= span.last && isWhitespace(span.first))
            ++span.first;
        while (span.last >= span.first && isWhitespace(span.last))
            --span.last;
        if (span.first > span.last) continue;
        result.append(Range{lineTokens[size_t(span.first)].range.lowerBound,
                            lineTokens[size_t(span.last)].range.upperBound});
    }
    return result;
}

} // namespace corvask
