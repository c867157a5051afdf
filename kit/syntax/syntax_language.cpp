/*
 * Splits one line of source text into comment, string, number, keyword and type tokens, using a
 * small table of markers and words instead of a grammar. A path selects the table, and a scanner
 * then cuts the line into user-perceived characters and walks them by index. At each position the
 * first rule that fits may add a token and says where to go on. Positions and token ranges count
 * these characters, not UTF-16 units. No state passes between lines, so a comment carried over
 * from an earlier line is inferred from how the line begins.
 */
#include "kit/syntax/syntax_language.h"

#include "kit/syntax/canonical_text.h"
#include "kit/syntax/grapheme_clusters.h"
#include "kit/syntax/path_extension.h"

#include <QHash>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <vector>

namespace corvask {

namespace {

using Kind = SyntaxToken::Kind;

// The words in keywordText are separated by spaces alone. A list written as several adjacent
// literals needs a space at each joint: "static " followed by "const" gives two words, while
// "static" followed by "const" would give the single word staticconst.
SyntaxLanguage table(QStringList lineComments, std::optional<SyntaxLanguage::BlockComment> blockComment,
                     QString quotes, QStringView keywordText, bool capitalizedTypes) {
    SyntaxLanguage language;
    language.lineComments = std::move(lineComments);
    language.blockComment = std::move(blockComment);
    language.quotes = std::move(quotes);
    for (const QStringView word : keywordText.split(u' ', Qt::SkipEmptyParts))
        language.keywords.insert(word.toString());
    language.capitalizedTypes = capitalizedTypes;
    return language;
}

const SyntaxLanguage::BlockComment slashStar{QStringLiteral("/*"), QStringLiteral("*/")};

// One user-perceived character of a scanned line.
struct Character {
    int start = 0;       // UTF-16 offset in the line
    int length = 0;      // UTF-16 units
    char32_t first = 0;  // its first code point
    char16_t ascii = 0;  // the ASCII character it is canonically equal to, or 0
    bool single = false; // made of one code point
};

// ICU owns the instance, so it is not deleted here. The lookup runs once; if it fails, the null
// stays for good and callers have to check for it.
const UNormalizer2* nfc() {
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    return normalizer;
}

// A few code points are canonically the same as an ASCII character (U+1FEF is the grave accent).
char16_t asciiEquivalent(char32_t codePoint) {
    if (codePoint < 0x80) return char16_t(codePoint);
    if (!nfc()) return 0;
    UChar decomposition[4];
    UErrorCode status = U_ZERO_ERROR;
    // The raw decomposition is one mapping step. U+037E gives the single unit ';' and is accepted,
    // é (U+00E9) gives e plus an accent, so length 2 yields 0, and a code point without a
    // decomposition gives a negative length and also 0.
    const int32_t length = unorm2_getRawDecomposition(nfc(), UChar32(codePoint), decomposition, 4, &status);
    return U_SUCCESS(status) && length == 1 && decomposition[0] < 0x80 ? decomposition[0] : 0;
}

// Entry i of the boundaries starts a character and entry i + 1 ends it, so the last entry has to
// be the end of the line. At least one entry is required, because size() - 1 would wrap around on
// an empty vector.
std::vector<Character> characters(QStringView line) {
    const std::vector<int> starts = GraphemeClusters::boundaries(line);
    std::vector<Character> result;
    result.reserve(starts.size() - 1);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        Character c;
        c.start = starts[i];
        c.length = starts[i + 1] - starts[i];
        const QChar unit = line[c.start];
        // The length check comes first so that a lone high surrogate at the end of the line does
        // not read past it. Such a surrogate is kept as its own code point.
        const bool pair = unit.isHighSurrogate() && c.length > 1 && line[c.start + 1].isLowSurrogate();
        c.first = pair ? QChar::surrogateToUcs4(unit, line[c.start + 1]) : unit.unicode();
        // An e followed by U+0301 has length 2 but is no surrogate pair, so it is not single. It
        // then gets ascii 0 and cannot match a marker or quote, although its first code point is a
        // plain e.
        c.single = c.length == (pair ? 2 : 1);
        c.ascii = c.single ? asciiEquivalent(c.first) : 0;
        result.push_back(c);
    }
    return result;
}

// Looks at the first code point alone, so a letter with combining marks still counts as a letter
// and does not split a word.
bool isLetter(const Character& c) {
    return u_hasBinaryProperty(UChar32(c.first), UCHAR_ALPHABETIC);
}

// Wider than the decimal digits: characters such as ½ have a numeric type too. The scanner uses
// this to start a number, but the narrower hasHexDigitValue to continue one.
bool isNumeric(const Character& c) {
    return u_getIntPropertyValue(UChar32(c.first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The digits 0-9 and letters a-f, A-F, and their full-width forms.
bool hasHexDigitValue(const Character& c) {
    if (!c.single) return false;
    const char32_t p = c.first;
    const auto within = [p](char32_t low, char32_t high) { return p >= low && p <= high; };
    return within('0', '9') || within('a', 'f') || within('A', 'F') || within(0xFF10, 0xFF19) ||
           within(0xFF21, 0xFF26) || within(0xFF41, 0xFF46);
}

// The test for 0 keeps characters without an ASCII equivalent from being looked up at all.
bool isOneOf(const Character& c, std::u16string_view asciiCharacters) {
    return c.ascii != 0 && asciiCharacters.find(c.ascii) != std::u16string_view::npos;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Returns the text unchanged when ICU reports a failure, which hasCase then sees as a mapping that
// changes nothing.
QString mapped(QStringView text, CaseMapping mapping) {
    // Full case mapping can lengthen text, as ß becomes SS, and at most triples its UTF-16 length.
    // The buffer is sized for that up front, so one call is enough and the result is cut to the
    // returned length.
    QString result(text.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        mapping(reinterpret_cast<UChar*>(result.data()), int32_t(result.size()),
                reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    if (U_FAILURE(status)) return text.toString();
    result.truncate(length);
    return result;
}

// A character of several code points is uppercase when upper-casing keeps it and lower-casing changes it.
bool hasCase(const Character& c, QStringView line, UProperty property, CaseMapping keeps,
             CaseMapping changes) {
    // One code point has a Unicode property to ask for. A sequence has none, so its text is mapped
    // both ways: E with U+0301 survives upper-casing and changes in lower-casing, hence uppercase,
    // while a digit with a mark changes in neither and has no case.
    if (c.single) return u_hasBinaryProperty(UChar32(c.first), property);
    const QStringView text = line.mid(c.start, c.length);
    return mapped(text, keeps) == text && mapped(text, changes) != text;
}

bool isUppercase(const Character& c, QStringView line) {
    return hasCase(c, line, UCHAR_UPPERCASE, u_strToUpper, u_strToLower);
}

bool isLowercase(const Character& c, QStringView line) {
    return hasCase(c, line, UCHAR_LOWERCASE, u_strToLower, u_strToUpper);
}

// Words are compared as text, so a word written with decomposed or singleton code points still matches.
bool containsWord(const SyntaxLanguage::Keywords& keywords, QStringView word) {
    // The common case looks the view up directly through the transparent hash, without building a
    // QString. Only a word that may not be in composed form pays for a composed copy.
    if (CanonicalText::isPlainlyComposed(word)) return keywords.find(word) != keywords.end();
    return keywords.find(QStringView(CanonicalText::composed(word))) != keywords.end();
}

// Lives for one line and holds the table by reference and the line as a view, so both must outlast
// it.
class Scanner {
  public:
    // Members are initialized in the order they are declared: chars needs line, and n needs chars.
    // Keep the declarations in that order.
    Scanner(const SyntaxLanguage& language, QStringView line)
        : language(language), line(line), chars(characters(line)), n(int(chars.size())) {}

    LineTokens scan() {
        // A negative position means that a comment took the rest of the line. Each step otherwise
        // returns a position beyond p, which is what ends this loop.
        int p = continuedComment();
        while (p >= 0 && p < n)
            p = step(p);
        return tokens;
    }

  private:
    const SyntaxLanguage& language;
    const QStringView line;
    const std::vector<Character> chars;
    const int n;
    LineTokens tokens;

    // Ranges are half-open and count characters: from is the first one covered, to is the one
    // after the last.
    void add(int from, int to, Kind kind) { tokens.append(SyntaxToken{{from, to}, kind}); }

    // Compares one marker unit with one character, so markers have to be plain ASCII. The length
    // check keeps chars[p + k] within the line.
    bool occursAt(QStringView marker, int p) const {
        if (p + marker.size() > n) return false;
        for (qsizetype k = 0; k < marker.size(); ++k)
            if (chars[p + k].ascii != marker[k].unicode()) return false;
        return true;
    }

    int find(QStringView marker, int from) const {
        for (int p = from; p < n; ++p)
            if (occursAt(marker, p)) return p;
        return -1;
    }

    // Turns a character index into a UTF-16 offset. The index n is allowed and gives the line's
    // length, so a word that ends the line can be sliced like the others.
    int offset(int index) const { return index < n ? chars[index].start : int(line.size()); }

    // A line that starts like the inside of a block comment opened on an earlier line is taken as one.
    // Returns where scanning goes on, or -1 when the whole line was a comment.
    int continuedComment() {
        if (!language.blockComment) return 0;
        const QString& close = language.blockComment->close;
        int s = 0;
        while (s < n && chars[s].single && chars[s].first == U' ')
            ++s;
        // Three beginnings count: a star and a space, a star that ends the line, or the closing
        // marker itself. A line of code that begins with a star and a space is therefore read as a
        // comment too.
        const bool inside =
            occursAt(u"* ", s) || (s == n - 1 && chars[s].ascii == u'*') || occursAt(close, s);
        if (!inside) return 0;
        const int found = find(close, s);
        if (found < 0) {
            add(0, n, Kind::comment);
            return -1;
        }
        add(0, found + int(close.size()), Kind::comment);
        return found + int(close.size());
    }

    // Applies the first rule that fits at p; returns the next position, or -1 at the end of scanning.
    int step(int p) {
        const Character& c = chars[p];
        // Comments are tested before strings and words, so a quote or keyword behind a marker is
        // not looked at. It also means that where # is a line comment, it cannot open a word.
        for (const QString& marker : language.lineComments) {
            if (occursAt(marker, p)) {
                add(p, n, Kind::comment);
                return -1;
            }
        }
        if (language.blockComment && occursAt(language.blockComment->open, p)) {
            const int found = find(language.blockComment->close, p + int(language.blockComment->open.size()));
            const int end = found < 0 ? n : found + int(language.blockComment->close.size());
            add(p, end, Kind::comment);
            return end;
        }
        if (c.ascii != 0 && language.quotes.contains(QChar(c.ascii))) {
            int q = p + 1;
            while (q < n && chars[q].ascii != c.ascii)
                q += chars[q].ascii == u'\\' ? 2 : 1;
            // An escape at the end of the line can carry q to n + 1, and an unclosed string leaves
            // it at n. The clamp keeps the token inside the line in both cases.
            const int end = std::min(n, q + 1);
            add(p, end, Kind::string);
            return end;
        }
        if (isNumeric(c)) {
            // Reached when the previous token stopped before this character. In 1½ the number
            // covers the 1 alone, and the ½ must not start a second number right behind it. It
            // falls through to the word rule instead, which it may still fit.
            const bool afterWord =
                p > 0 && (isLetter(chars[p - 1]) || isNumeric(chars[p - 1]) || isOneOf(chars[p - 1], u"_$"));
            if (!afterWord) {
                int q = p + 1;
                // This one loose set covers 3.14, 1_000, 1e5 and 0x1F without checking their
                // syntax. Other suffixes end the number: 0xFFu gives a number from 0 to 4, and the
                // u is then scanned as a word.
                while (q < n && (hasHexDigitValue(chars[q]) || isOneOf(chars[q], u"._xX")))
                    ++q;
                add(p, q, Kind::number);
                return q;
            }
        }
        // The signs @ and # can open a word but not continue it. This lets #include or @interface
        // be looked up whole, sign included.
        if (isLetter(c) || isOneOf(c, u"_$@#")) {
            int q = p + 1;
            while (q < n && (isLetter(chars[q]) || isNumeric(chars[q]) || isOneOf(chars[q], u"_$")))
                ++q;
            if (containsWord(language.keywords, line.mid(offset(p), offset(q) - offset(p)))) {
                add(p, q, Kind::keyword);
            } else if (language.capitalizedTypes && isUppercase(c, line) && hasLowercase(p, q)) {
                add(p, q, Kind::type);
            }
            // The whole word is skipped even when it got no token, so that its tail is not scanned
            // again as a word or number of its own.
            return q;
        }
        return p + 1;
    }

    bool hasLowercase(int from, int to) const {
        for (int i = from; i < to; ++i)
            if (isLowercase(chars[i], line)) return true;
        return false;
    }
};

} // namespace

const SyntaxLanguage& SyntaxLanguage::cFamily() {
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\"'"),
        u"if else for while do switch case default break continue return goto struct union enum typedef "
        u"static "
        u"const extern void sizeof inline volatile unsigned signed int char long short float double bool "
        u"true "
        u"false NULL nullptr class public private protected virtual override template typename namespace "
        u"using "
        u"new delete this throw try catch auto #include #define #ifdef #ifndef #endif #if #else #pragma "
        u"@interface @implementation @end @property self nil YES NO",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::javaScript() {
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\"'`"),
        u"import export from as default function return const let var if else for while do switch case break "
        u"continue new delete typeof instanceof in of class extends super this null undefined true false try "
        u"catch finally throw async await yield static get set interface type enum implements namespace "
        u"declare "
        u"readonly public private protected abstract keyof satisfies void never unknown any number string "
        u"boolean",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::jvm() {
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\"'"),
        u"package import class interface enum object extends implements public private protected internal "
        u"static "
        u"final abstract open override val var fun void return if else when for while do switch case default "
        u"break continue new this super null true false try catch finally throw throws data sealed companion "
        u"suspend is as in",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::shell() {
    // With capitalizedTypes off, a capitalized word gets no token. The same table also serves
    // makefiles and dockerfiles, which forPath recognizes by name.
    static const SyntaxLanguage language = table({QStringLiteral("#")}, std::nullopt, QStringLiteral("\"'"),
                                                 u"if then else elif fi for in do done while until case esac "
                                                 u"function return local export set unset echo "
                                                 u"exit source alias readonly shift",
                                                 false);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::yaml() {
    static const SyntaxLanguage language = table({QStringLiteral("#")}, std::nullopt, QStringLiteral("\"'"),
                                                 u"true false null yes no on off", false);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::css() {
    static const SyntaxLanguage language =
        table({}, slashStar, QStringLiteral("\"'"),
              u"@media @import @keyframes @font-face @supports !important", false);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::swift() {
    // Attributes are listed with their @ because the scanner keeps the sign in the word. One that
    // is missing here gets no token, since the type test looks at the first character, which is
    // the @.
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\""),
        u"import let var func struct class enum protocol extension case default switch if else guard for in "
        u"while "
        u"repeat return break continue throw throws rethrows try catch do defer where as is nil true false "
        u"self "
        u"Self super init deinit subscript static private fileprivate internal public open final lazy weak "
        u"unowned mutating nonmutating inout some any async await actor nonisolated typealias associatedtype "
        u"operator get set willSet didSet override required convenience indirect @MainActor @Observable "
        u"@State "
        u"@Binding @Bindable @Environment @Published @escaping @discardableResult @available @objc @Test #if "
        u"#else #endif #expect #require",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::go() {
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\"'`"),
        u"package import func var const type struct interface map chan go defer select case default switch "
        u"if "
        u"else for range return break continue fallthrough goto nil true false iota make new len cap append "
        u"panic recover error string int int64 int32 uint uint64 byte rune bool float64 any",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::python() {
    // Triple quotes need no rule of their own on one line: """doc""" is read as three adjacent
    // strings, 0 to 2, 2 to 7 and 7 to 9.
    static const SyntaxLanguage language = table(
        {QStringLiteral("#")}, std::nullopt, QStringLiteral("\"'"),
        u"import from as def class return if elif else for while in not and or is None True False try except "
        u"finally raise with lambda yield pass break continue global nonlocal async await assert del self "
        u"match "
        u"case",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::ruby() {
    static const SyntaxLanguage language = table(
        {QStringLiteral("#")}, std::nullopt, QStringLiteral("\"'"),
        u"def end class module if elsif else unless while until for in do return yield begin rescue ensure "
        u"raise "
        u"nil true false self super require require_relative attr_reader attr_writer attr_accessor private "
        u"protected public then case when lambda proc and or not",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::rust() {
    // The apostrophe is left out of the quotes because a lifetime such as 'a has no closing one
    // and would turn the rest of the line into a string.
    static const SyntaxLanguage language = table(
        {QStringLiteral("//")}, slashStar, QStringLiteral("\""),
        u"fn let mut const static struct enum trait impl for in where if else match loop while return break "
        u"continue use mod pub crate self Self super as ref move async await dyn unsafe extern type true "
        u"false "
        u"Some None Ok Err",
        true);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::json() {
    static const SyntaxLanguage language =
        table({}, std::nullopt, QStringLiteral("\""), u"true false null", false);
    return language;
}

const SyntaxLanguage& SyntaxLanguage::sql() {
    // Keywords are compared exactly, so each word is listed in lower and in upper case. A new
    // keyword needs both spellings; a mixed one such as Select does not match.
    static const SyntaxLanguage language = table(
        {QStringLiteral("--")}, slashStar, QStringLiteral("'\""),
        u"select from where and or not insert into values update set delete create table alter drop index "
        u"primary key foreign references join left right inner outer on as group by order having limit "
        u"offset "
        u"null is in exists distinct returning begin commit rollback SELECT FROM WHERE AND OR NOT INSERT "
        u"INTO "
        u"VALUES UPDATE SET DELETE CREATE TABLE ALTER DROP INDEX PRIMARY KEY FOREIGN REFERENCES JOIN LEFT "
        u"RIGHT "
        u"INNER OUTER ON AS GROUP BY ORDER HAVING LIMIT OFFSET NULL IS IN EXISTS DISTINCT RETURNING BEGIN "
        u"COMMIT "
        u"ROLLBACK",
        false);
    return language;
}

const SyntaxLanguage* SyntaxLanguage::forPath(QStringView path) {
    // The map stores addresses of the function-local tables, which stay valid until the program
    // exits. Filling it creates each of the tables on the first call.
    static const QHash<QString, const SyntaxLanguage*> byExtension = [] {
        QHash<QString, const SyntaxLanguage*> map;
        const auto add = [&map](std::initializer_list<const char*> extensions,
                                const SyntaxLanguage& language) {
            for (const char* extension : extensions)
                map.insert(QString::fromLatin1(extension), &language);
        };
        add({"c", "h", "cc", "cpp", "hpp", "m", "mm"}, cFamily());
        add({"js", "jsx", "ts", "tsx", "mjs", "cjs"}, javaScript());
        add({"java", "kt", "kts", "scala"}, jvm());
        add({"sh", "bash", "zsh", "fish"}, shell());
        add({"yml", "yaml", "toml"}, yaml());
        add({"css", "scss"}, css());
        add({"swift"}, swift());
        add({"go"}, go());
        add({"py"}, python());
        add({"rb"}, ruby());
        add({"rs"}, rust());
        add({"json"}, json());
        add({"sql"}, sql());
        return map;
    }();
    // Lower-casing the whole name makes Main.CPP and Makefile match the lower-case entries below.
    // The extensions in the map are written without a dot.
    const QString name = lastPathComponent(path).toString().toLower();
    if (name == u"makefile" || name == u"dockerfile") return &shell();
    return byExtension.value(pathExtension(name).toString(), nullptr);
}

LineTokens SyntaxLanguage::tokens(QStringView line) const {
    return Scanner(*this, line).scan();
}

} // namespace corvask
