/*
 * Checks the keyword scanner, which colours one line at a time from a table of its language and
 * knows nothing of the lines before it. Most rows of scanning_data() pin down a choice that
 * follows from this, or from counting columns in whole characters instead of UTF-16 units. The
 * remaining tests cover the choice of a table by path, the size of the keyword tables and scanning
 * from many threads. Tables are passed around and compared by address, so each accessor has to
 * return the same object on every call.
 */
#include "kit/syntax/syntax_language.h"
#include "support/isolation.h"
#include "token_text.h"

#include <QThreadPool>
#include <QtConcurrent>

using namespace corvask;
using corvask::testing::tokenText;

// Lets a pointer to a table be stored in a test data column and fetched again in scanning().
Q_DECLARE_METATYPE(const SyntaxLanguage*)

class SyntaxLanguageTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void scanning_data() {
        QTest::addColumn<const SyntaxLanguage*>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const SyntaxLanguage& language, const QString& line,
                            const char* expected) {
            // Stores the address of the table, which has to stay valid until scanning() runs the
            // row.
            QTest::newRow(name) << &language << line << QString::fromUtf8(expected);
        };
        const SyntaxLanguage& c = SyntaxLanguage::cFamily();
        row("empty line", c, QString(), "");
        row("number then line comment", c, QStringLiteral("x = 1; // done"), "number 4-5, comment 7-14");
        // With no state from earlier lines, spaces followed by an asterisk are taken as the inside
        // of a block comment, and the colour starts at column 0.
        row("comment continuation", c, QStringLiteral("   * words here"), "comment 0-15");
        row("lone asterisk", c, QStringLiteral("*"), "comment 0-1");
        // The closing marker ends the guessed comment at 11, and the code after it is scanned as
        // usual.
        row("continuation closed on the line", c, QStringLiteral("   * end */ int x;"),
            "comment 0-11, keyword 12-15");
        // Spaces may precede the asterisk, a tab may not.
        row("tab before the asterisk", c, QStringLiteral("\t * not a comment"), "");
        row("two block comments", c, QStringLiteral("/* a */ b /* c"), "comment 0-7, comment 10-14");
        row("close marker starts the line", SyntaxLanguage::javaScript(), QStringLiteral("*/ return x"),
            "comment 0-2, keyword 3-9");
        // There is no rule for triple quotes: the first two form an empty string, the third opens
        // one that ends at 7, and the last two are empty again. Strings that touch stay separate
        // tokens.
        row("triple quotes", SyntaxLanguage::python(), QStringLiteral("'''doc'''"),
            "string 0-2, string 2-7, string 7-9");
        row("apostrophe opens no Swift string", SyntaxLanguage::swift(), QStringLiteral("'a'"), "");
        row("unterminated string", c, QStringLiteral("s = \"abc"), "string 4-8");
        // The backslash takes the quote with it, so the string stays open and runs to the end of
        // the line at 9.
        row("escaped closing quote", c, QStringLiteral("s = \"ab\\\""), "string 4-9");
        row("escape inside a string", c, QStringLiteral("\"a\\\"b\" int"), "string 0-6, keyword 7-10");
        row("hex, separators, decimals, suffix", c, QStringLiteral("0x1F 1_000 3.14 10.5f"),
            "number 0-4, number 5-10, number 11-15, number 16-21");
        // The letter e continues a number but the minus sign ends it, which leaves two numbers.
        row("exponent", c, QStringLiteral("1e-5"), "number 0-2, number 3-4");
        row("unit suffix", SyntaxLanguage::css(), QStringLiteral("10px"), "number 0-2");
        row("digit inside an identifier", c, QStringLiteral("x1"), "");
        // A type starts with a capital and has a small letter somewhere: FOO lacks the small
        // letter, and _Foo starts with an underscore.
        row("capitalized types", c, QStringLiteral("Foo ABCd FOO _Foo"), "type 0-3, type 4-8");
        row("no types in shell", SyntaxLanguage::shell(), QStringLiteral("Foo"), "");
        row("keyword before type", c, QStringLiteral("NULL"), "keyword 0-4");
        // The word also has the shape of a type, so this shows that keywords are looked up first.
        row("Python None", SyntaxLanguage::python(), QStringLiteral("None"), "keyword 0-4");
        row("attribute keyword", SyntaxLanguage::swift(), QStringLiteral("@MainActor"), "keyword 0-10");
        row("directive keyword", c, QStringLiteral("#include <x>"), "keyword 0-8");
        row("CSS at-rule with hyphen", SyntaxLanguage::css(), QStringLiteral("@font-face !important"), "");
        // The comment marker is tested before words, and it counts even directly after another
        // character.
        row("line comment before identifier", SyntaxLanguage::shell(), QStringLiteral("echo $# done"),
            "keyword 0-4, comment 6-12");
        row("SQL comment and both cases", SyntaxLanguage::sql(), QStringLiteral("SELECT x from t -- all"),
            "keyword 0-6, keyword 9-13, comment 16-22");
        row("keywords are case-sensitive", SyntaxLanguage::python(), QStringLiteral("IF none"), "");
        // A letter with a combining mark, an emoji sequence and a CRLF pair are one character each.
        row("combining mark", c, QStringLiteral("e\u0301 = 1"), "number 4-5");
        // Three code points, five UTF-16 units, but one character, so the string is 0-3. The word
        // after it is no keyword in JavaScript.
        row("emoji sequence in a string", SyntaxLanguage::javaScript(),
            QStringLiteral("'\U0001F469\u200D\U0001F4BB' int"), "string 0-3");
        row("word with a combining mark", c, QStringLiteral("Cafe\u0301 x"), "type 0-4");
        // The pair takes one column, which puts the digit at 1 and not at 2.
        row("carriage return and line feed", c, QStringLiteral("\r\n1"), "number 1-2");
        row("full-width digits", c, QStringLiteral("\uFF11\uFF10\uFF41"), "number 0-3");
        // U+1FEF is canonically equivalent to the ASCII grave accent, so it opens a string that
        // the plain one closes.
        row("grave accent singleton opens a string", SyntaxLanguage::go(), QStringLiteral("\u1FEFa` x"),
            "string 0-3");
        // The Kelvin sign is canonically equivalent to the letter K, and the word is found as KEY.
        row("Kelvin sign spells a keyword", SyntaxLanguage::sql(), QStringLiteral("\u212AEY"), "keyword 0-3");
    }

    void scanning() {
        QFETCH(const SyntaxLanguage*, language);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(tokenText(language->tokens(line)), expected);
    }

    // Makefile and Dockerfile are matched by their whole name, in any folder and regardless of
    // case; other paths go by extension. So "Makefile.am" finds nothing, and ".bashrc" has no
    // extension to go by. A null table is the expected answer for "types.pyi" too, although
    // SyntaxGrammar does have a grammar for it.
    void tablesForPaths() {
        const struct {
            const char* path;
            const SyntaxLanguage* language;
        } cases[] = {
            {"Makefile", &SyntaxLanguage::shell()},
            {"Dockerfile", &SyntaxLanguage::shell()},
            {"src/DOCKERFILE", &SyntaxLanguage::shell()},
            {"Makefile.am", nullptr},
            {"notes.md", nullptr},
            {"types.pyi", nullptr},
            {"Main.PY", &SyntaxLanguage::python()},
            {"web/view.tsx", &SyntaxLanguage::javaScript()},
            {"a/b.c/readme", nullptr},
            {".bashrc", nullptr},
            {"x.hpp", &SyntaxLanguage::cFamily()},
            {"build.kts", &SyntaxLanguage::jvm()},
            {"config.toml", &SyntaxLanguage::yaml()},
            {"site.scss", &SyntaxLanguage::css()},
            {"App.swift", &SyntaxLanguage::swift()},
            {"main.go", &SyntaxLanguage::go()},
            {"Rakefile.rb", &SyntaxLanguage::ruby()},
            {"lib.rs", &SyntaxLanguage::rust()},
            {"package.json", &SyntaxLanguage::json()},
            {"schema.sql", &SyntaxLanguage::sql()},
            {"run.fish", &SyntaxLanguage::shell()},
        };
        for (const auto& c : cases)
            QVERIFY2(SyntaxLanguage::forPath(QString::fromUtf8(c.path)) == c.language, c.path);
    }

    // The counts are exact, so adding or removing a keyword means changing its number here as
    // well.
    void keywordTablesAreComplete() {
        const struct {
            const SyntaxLanguage* language;
            size_t words;
        } cases[] = {
            {&SyntaxLanguage::cFamily(), 69}, {&SyntaxLanguage::javaScript(), 63},
            {&SyntaxLanguage::jvm(), 51},     {&SyntaxLanguage::shell(), 25},
            {&SyntaxLanguage::yaml(), 7},     {&SyntaxLanguage::css(), 6},
            {&SyntaxLanguage::swift(), 88},   {&SyntaxLanguage::go(), 48},
            {&SyntaxLanguage::python(), 38},  {&SyntaxLanguage::ruby(), 40},
            {&SyntaxLanguage::rust(), 42},    {&SyntaxLanguage::json(), 3},
            {&SyntaxLanguage::sql(), 86},
        };
        for (const auto& c : cases)
            QCOMPARE(c.language->keywords.size(), c.words);
    }

    void concurrentScanning() {
        // Many threads reach the tables and the per-thread break iterators together.
        const QString line = QStringLiteral("let caf\u00E9 = \"\U0001F600\" // Done");
        // Worked out on the main thread as the reference for the workers.
        const QString expected = tokenText(SyntaxLanguage::javaScript().tokens(line));
        // The values are ignored; the list just sets the number of calls.
        QList<int> work(64);
        const QList<QString> results = QtConcurrent::blockingMapped(work, [&](int) {
            const SyntaxLanguage* language = SyntaxLanguage::forPath(QStringLiteral("a.js"));
            return tokenText(language->tokens(line));
        });
        for (const QString& result : results)
            QCOMPARE(result, expected);
        // Makes sure the results are right and not merely the same. The emoji counts as one
        // character, so the string is 11-14, where UTF-16 units would give 11-15.
        QCOMPARE(expected, QStringLiteral("keyword 0-3, string 11-14, comment 15-22"));
    }
};

CORVASK_TEST_MAIN(SyntaxLanguageTest)
#include "test_syntax_language.moc"
