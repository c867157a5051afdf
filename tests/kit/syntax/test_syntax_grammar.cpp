/*
 * Checks the grammars as a set: that they are created once even under concurrent first use, that
 * they can be shared between threads, which paths lead to which of them, and that each one colours
 * a sample line. The first slot has to stay first, because any earlier request would create a
 * grammar and take away the race it is meant to provoke. Later slots reuse the grammars created
 * there.
 */
#include "kit/syntax/syntax_grammar.h"
#include "kit/syntax/syntax_query.h"
#include "support/isolation.h"
#include "token_text.h"

#include <QtConcurrent>

using namespace corvask;
using corvask::testing::tokenText;

class SyntaxGrammarTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // First, while no grammar exists yet: many threads ask for every grammar at once.
    void concurrentFirstUseCreatesEachGrammarOnce() {
        const QStringList paths = {
            QStringLiteral("a.go"),    QStringLiteral("a.py"), QStringLiteral("a.rs"),
            QStringLiteral("a.json"),  QStringLiteral("a.sh"), QStringLiteral("a.yaml"),
            QStringLiteral("a.js"),    QStringLiteral("a.ts"), QStringLiteral("a.tsx"),
            QStringLiteral("a.swift"), QStringLiteral("a.md")};
        // Sixteen rounds over the eleven paths, 176 requests in all. The paths take turns, so
        // requests for different grammars overlap as well as requests for the same one.
        QList<int> requests(paths.size() * 16);
        std::iota(requests.begin(), requests.end(), 0);
        const QList<const SyntaxQuery*> queries = QtConcurrent::blockingMapped(requests, [&](int request) {
            const std::optional<SyntaxGrammar> grammar =
                SyntaxGrammar::forPath(paths[request % paths.size()]);
            // Just the address is kept, to be compared and not dereferenced. A grammar created
            // twice would show up as two different query objects.
            return grammar ? grammar->highlights.get() : nullptr;
        });
        for (int i = 0; i < requests.size(); ++i) {
            QVERIFY2(queries[i], qPrintable(paths[i % paths.size()]));
            // Compares with the first request for the same path: request 25 belongs to "a.json"
            // and is checked against request 3. The results come back in the order of the
            // requests, whichever thread ran them.
            QCOMPARE(queries[i], queries[i % paths.size()]);
        }
    }

    void concurrentHighlighting() {
        // Calls share the compiled queries; parsers, cursors and regular expression matchers are their own.
        const QStringList texts = {
            QStringLiteral("const FOO_BAR = Math.max(1, 2);\nconsole.log(`a ${FOO_BAR}`);\n"),
            QStringLiteral("# Head\n\nSome *text* with [a link](http://x).\n")};
        const QStringList paths = {QStringLiteral("a.js"), QStringLiteral("a.md")};
        QList<int> calls(64);
        std::iota(calls.begin(), calls.end(), 0);
        // Even calls highlight the JavaScript text, odd ones the Markdown text, so both kinds run
        // side by side.
        const QList<QString> results = QtConcurrent::blockingMapped(calls, [&](int call) {
            const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(paths[call % 2]);
            QStringList lines;
            for (const LineTokens& line : grammar->tokens(texts[call % 2]))
                lines << tokenText(line);
            return lines.join(u'|');
        });
        // Calls 0 and 1 are the references for the two texts.
        for (int i = 2; i < calls.size(); ++i)
            QCOMPARE(results[i], results[i % 2]);
        // Equal results could also be equally empty, so each reference must contain a kind its
        // text is sure to give.
        QVERIFY(results[0].contains(u"number"));
        QVERIFY(results[1].contains(u"function"));
    }

    // A null name means that the path has no grammar. The extension is matched without regard to
    // case and taken from the file name alone, so "dir.md/file" has none, and neither has ".json",
    // where the dot starts the name. The extensions toml, rb and fish have no grammar here but do
    // have a scanner table in SyntaxLanguage.
    void grammarNames() {
        const struct {
            const char* path;
            const char* name;
        } cases[] = {
            {"a.JSONC", "JSON"},         {"b.pyi", "Python"},      {"README.markdown", "Markdown"},
            {"c.zsh", "Bash"},           {"d.h", nullptr},         {"e.toml", nullptr},
            {"f.rb", nullptr},           {"Makefile", nullptr},    {"g.fish", nullptr},
            {"src/x.mts", "TypeScript"}, {"x.cts", "TypeScript"},  {"view.tsx", "TSX"},
            {"view.jsx", "JavaScript"},  {"y.yml", "YAML"},        {"lib.rs", "Rust"},
            {"App.swift", "Swift"},      {"main.go", "Go"},        {"run.bash", "Bash"},
            {"notes.md", "Markdown"},    {"dir.md/file", nullptr}, {".json", nullptr},
        };
        for (const auto& c : cases) {
            const std::optional<QString> name = SyntaxGrammar::languageName(QString::fromUtf8(c.path));
            QCOMPARE(name, c.name ? std::optional(QString::fromUtf8(c.name)) : std::nullopt);
        }
        QVERIFY(!SyntaxGrammar::forPath(QStringLiteral("d.h")));
    }

    // Each grammar parses its language and its queries colour it.
    void everyGrammarHighlights_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("Go") << "m.go"
                            << "package main // x"
                            << "keyword 0-7, comment 13-17";
        QTest::newRow("Python") << "m.py"
                                << "def f(): return 'a'"
                                << "keyword 0-3, function 4-5, keyword 9-15, string 16-19";
        QTest::newRow("Rust") << "m.rs"
                              << "fn main() { let x = 1; }"
                              << "keyword 0-2, function 3-7, keyword 12-15, number 20-21";
        // The constants true and null share the kind of numbers.
        QTest::newRow("JSON") << "m.json"
                              << "{\"a\": [1, true, null]}"
                              << "property 1-4, number 7-8, number 10-14, number 16-20";
        // Command names count as functions, so "true" at 3-7 is coloured like "echo".
        QTest::newRow("Bash")
            << "m.sh"
            << "if true; then echo \"hi\"; fi"
            << "keyword 0-2, function 3-7, keyword 9-13, function 14-18, string 19-23, keyword 25-27";
        QTest::newRow("YAML") << "m.yaml"
                              << "key: 'value' # note"
                              << "property 0-3, string 5-12, comment 13-19";
        QTest::newRow("JavaScript") << "m.js"
                                    << "const a = <div className=\"x\" />;"
                                    << "keyword 0-5, type 11-14, keyword 15-24, string 25-28";
        QTest::newRow("TypeScript") << "m.ts"
                                    << "let n: number = 5;"
                                    << "keyword 0-3, type 7-13, number 16-17";
        // A type declaration and a JSX element in one line, which takes the grammar that knows
        // both.
        QTest::newRow("TSX") << "m.tsx"
                             << "type P = {a: string}; <b />"
                             << "keyword 0-4, type 5-6, property 10-11, type 13-19, type 23-24";
        QTest::newRow("Swift") << "m.swift"
                               << "func f() -> Int { return 1 }"
                               << "keyword 0-4, function 5-6, type 12-15, keyword 18-24, number 25-26";
        // The inline code span cuts the heading short: the title would reach 19 but ends at 13,
        // where the string begins.
        QTest::newRow("Markdown") << "m.md"
                                  << "# Title with `code`"
                                  << "keyword 0-1, keyword 2-13, string 13-19";
    }

    void everyGrammarHighlights() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, firstLine);
        const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
        QVERIFY(grammar);
        QCOMPARE(grammar->name, QString::fromUtf8(QTest::currentDataTag()));
        const QList<LineTokens> lines = SyntaxGrammar::tokens(text, *grammar);
        // A text without a line feed is one line, so the expected text describes the whole sample.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(tokenText(lines[0]), firstLine);
    }
};

CORVASK_TEST_MAIN(SyntaxGrammarTest)
#include "test_syntax_grammar.moc"
