/*
 * Checks which characters SyntaxGrammar colours and with which kind, written as texts such as
 * "number 0-1", one string per line of input. Columns count characters from zero and the end is
 * exclusive. Tests of the installed grammars go through highlighted() or forPath(), while the
 * rules for captures and predicates are tried on one-line JSON texts through CustomQuery, which
 * compiles a query from a temporary folder. CustomQuery borrows the language of the JSON grammar,
 * so initTestCase() has to create that grammar before the query root is moved.
 */
#include "kit/syntax/syntax_grammar.h"
#include "support/isolation.h"
#include "token_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::lineTexts;
using corvask::testing::tokenText;

namespace {

// A path without a grammar yields a one-entry list naming it, so the comparison fails with a
// readable message instead of dereferencing an empty optional.
QStringList highlighted(const QString& path, const QString& text) {
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    if (!grammar) return {QStringLiteral("no grammar for ") + path};
    return lineTexts(SyntaxGrammar::tokens(text, *grammar));
}

// A grammar over the JSON language with a query of our own, read from a private query root.
class CustomQuery {
  public:
    // The file object is local, so it is flushed and closed when the constructor ends, before
    // grammar() reads the query back. The folder and file name have to agree with what load()
    // looks for when it gets the name "Custom" and no file list.
    explicit CustomQuery(const QByteArray& query) {
        QDir(folder.path()).mkpath(QStringLiteral("custom"));
        QFile file(folder.filePath(QStringLiteral("custom/highlights.scm")));
        file.open(QIODevice::WriteOnly);
        file.write(query);
    }

    // Points the query root at the private folder just long enough to compile the query, then puts
    // the old value back for the tests that follow. The result is empty when the query is
    // rejected.
    std::optional<SyntaxGrammar> grammar() const {
        const QByteArray previous = qgetenv(SyntaxGrammar::queryRootVariable);
        qputenv(SyntaxGrammar::queryRootVariable, folder.path().toUtf8());
        // The root already points at a folder without JSON queries, so this works because
        // initTestCase() had the JSON grammar created earlier in the process.
        const std::optional<SyntaxGrammar> json = SyntaxGrammar::forPath(QStringLiteral("x.json"));
        std::optional<SyntaxGrammar> result;
        if (json) result = SyntaxGrammar::load(json->language, QStringLiteral("Custom"));
        qputenv(SyntaxGrammar::queryRootVariable, previous);
        return result;
    }

  private:
    // Deleted together with the object, so each data row starts with a fresh folder.
    QTemporaryDir folder;
};

} // namespace

class GrammarTokensTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        // The grammars come from the installed queries, before any test points the root elsewhere.
        QVERIFY(SyntaxGrammar::forPath(QStringLiteral("x.json")));
    }

    // The number of lines is the number of line feeds plus one: an empty text has one line, "1\n"
    // has two and "1\n2\n" has three, the last one empty.
    void lineCounts() {
        const std::optional<SyntaxGrammar> json = SyntaxGrammar::forPath(QStringLiteral("x.json"));
        QCOMPARE(lineTexts(json->tokens(QString())), QStringList{QString()});
        QCOMPARE(lineTexts(json->tokens(QStringLiteral("1\n"))),
                 (QStringList{QStringLiteral("number 0-1"), QString()}));
        // A grammar whose language cannot be used colours nothing but still answers every line.
        QCOMPARE(lineTexts(SyntaxGrammar().tokens(QStringLiteral("1\n2\n"))), QStringList(3));
    }

    // One comment node spans three lines and is cut into one token per line, with columns starting
    // again at zero. On the first line it runs from 3 to the end at 9.
    void multiLineCapture() {
        QCOMPARE(highlighted(QStringLiteral("a.js"), QStringLiteral("a; /* one\ntwo\nthree */ b;")),
                 (QStringList{QStringLiteral("comment 3-9"), QStringLiteral("comment 0-3"),
                              QStringLiteral("comment 0-8")}));
    }

    // The escapes at 6-8 and 9-11 lie inside the string at 4-12 and must not split it.
    void nestedCapturesOfOneKindMerge() {
        // The escape sequence is captured inside the string; both are strings, so one token results.
        QCOMPARE(highlighted(QStringLiteral("a.js"), QStringLiteral("x = \"a\\\"b\\n\";")),
                 QStringList{QStringLiteral("string 4-12")});
    }

    // Columns count whole characters, not UTF-16 units. In units the string would be 4-10 and the
    // keyword 13-17; the emoji and the two combining marks each take one off what follows them.
    void characters() {
        // An emoji (two UTF-16 units), a letter with a combining mark, and a mark on the closing quote
        // (which takes the kind of the quote, its first code unit).
        QCOMPARE(highlighted(QStringLiteral("a.js"), QStringLiteral("s = \"\U0001F600e\u0301\"\u0301; this")),
                 QStringList{QStringLiteral("string 4-8, keyword 10-14")});
    }

    void lineEndings() {
        // A carriage return stays at the end of its line; only line feeds split.
        QCOMPARE(highlighted(QStringLiteral("a.js"), QStringLiteral("// x\r\nlet y;\r\n")),
                 (QStringList{QStringLiteral("comment 0-4"), QStringLiteral("keyword 0-3"), QString()}));
        // Both kinds of line ending in one text. The third line holds nothing but a carriage
        // return and has no tokens.
        QCOMPARE(highlighted(QStringLiteral("a.js"), QStringLiteral("let a;\nlet b;\r\n\r\nlet c;")),
                 (QStringList{QStringLiteral("keyword 0-3"), QStringLiteral("keyword 0-3"), QString(),
                              QStringLiteral("keyword 0-3")}));
    }

    // Block and inline colours come together here. An inline link colours its text without the
    // brackets (5-9), a reference definition its label with them (0-5). The marker and the title
    // of the heading have the same kind but stay two tokens, since the space between them is
    // uncoloured.
    void markdownOverridesAndInlineText() {
        QCOMPARE(highlighted(QStringLiteral("a.md"),
                             QStringLiteral("# Title\n\nSee [docs](http://u) and `x`.\n\n[ref]: http://r\n")),
                 (QStringList{QStringLiteral("keyword 0-1, keyword 2-7"), QString(),
                              QStringLiteral("function 5-9, property 11-19, string 25-28"), QString(),
                              QStringLiteral("function 0-5, property 7-15"), QString()}));
    }

    void capOnLength() {
        // Lines of "1,"; the last line closes the array so the text is exactly at the cap.
        const qsizetype cap = SyntaxGrammar::maximumLength;
        QString atCap = QStringLiteral("[\n");
        while (atCap.size() < cap - 3)
            atCap += QStringLiteral("1,\n");
        // Spaces fill the text up to cap - 2, and "1]" takes the last two characters. If the loop
        // ends at cap - 3, for example, one space is added.
        atCap += QString(cap - 2 - atCap.size(), u' ') + QStringLiteral("1]");
        QCOMPARE(atCap.size(), cap);
        const std::optional<SyntaxGrammar> json = SyntaxGrammar::forPath(QStringLiteral("x.json"));
        const QList<LineTokens> highlightedLines = json->tokens(atCap);
        QCOMPARE(highlightedLines.size(), atCap.count(u'\n') + 1);
        QCOMPARE(tokenText(highlightedLines[1]), QStringLiteral("number 0-1"));
        // Colour on the last line shows that a text of exactly the maximum length is highlighted
        // to its end.
        QVERIFY(!highlightedLines.back().isEmpty());

        // One character more turns the colours off for the whole text, yet the list still has an
        // entry for each line.
        const QString overCap = atCap + QStringLiteral(" ");
        const QList<LineTokens> plainLines = json->tokens(overCap);
        QCOMPARE(plainLines.size(), overCap.count(u'\n') + 1);
        QVERIFY(std::all_of(plainLines.begin(), plainLines.end(),
                            [](const LineTokens& line) { return line.isEmpty(); }));
    }

    void customQueries_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tokens");
        const QString pair = QStringLiteral("{\"a\": 1}"); // the pair spans 1-7, its key 1-4, its value 6-7
        const QString array =
            QStringLiteral("[\"ab\", \"cd\", 12]"); // strings at 1-5 and 7-11, the number at 13-15
        // An empty token text means that nothing is coloured. Texts must stay on one line, because
        // customQueries() compares with a list of one string.
        const auto row = [](const char* name, const char* query, const QString& text, const char* tokens) {
            QTest::newRow(name) << QByteArray(query) << text << QString::fromUtf8(tokens);
        };
        // Which capture colours a character.
        row("later pattern wins a tie", "(pair key: (string) @function)\n(pair key: (string) @property)",
            pair, "property 1-4");
        // The row that tells the two rules apart: going by pattern order @property would win, but
        // the two components of @function.method beat its one.
        row("more components win a tie, first",
            "(pair key: (string) @function.method)\n(pair key: (string) @property)", pair, "function 1-4");
        row("more components win a tie, last",
            "(pair key: (string) @property)\n(pair key: (string) @function.method)", pair, "function 1-4");
        // The pair's pattern comes last, yet the number starts later, at 6, so it keeps its colour
        // and the string is cut to 1-6.
        row("nested capture starting later wins", "(pair value: (number) @number)\n(pair) @string", pair,
            "string 1-6, number 6-7");
        row("none clears", "(pair) @string\n(pair value: (number) @none)", pair, "string 1-6");
        // Unlike @none above, a capture name that maps to no kind is ignored, and the string
        // around it shows through up to 7.
        row("a name without a kind leaves the colour", "(pair) @string\n(pair value: (number) @constant)",
            pair, "string 1-7");
        row("Markdown names colour nothing elsewhere", "(pair) @text.title", pair, "");
        // Predicates on the captured text.
        row("eq?", "((string) @string (#eq? @string \"\\\"cd\\\"\"))", array, "string 7-11");
        // The captured text includes the quotes, so the operand has to spell them too.
        row("not-eq?", "((string) @string (#not-eq? @string \"\\\"cd\\\"\"))", array, "string 1-5");
        row("match? anywhere in the text", "((string) @string (#match? @string \"b\"))", array, "string 1-5");
        // The wildcard also captures the array and the strings; the anchors leave just the node
        // made of digits alone.
        row("match? anchored", "((_) @number (#match? @number \"^[0-9]+$\"))", array, "number 13-15");
        // The dot stands for the opening quote, so the pattern hits "ab" and leaves "cd".
        row("not-match?", "((string) @string (#not-match? @string \"^.a\"))", array, "string 7-11");
        row("any-of?", "((number) @number (#any-of? @number \"7\" \"12\"))", array, "number 13-15");
        row("not-any-of?", "((number) @number (#not-any-of? @number \"7\" \"12\"))", array, "");
        row("eq? between captures", "((array (string) @a (string) @string) (#eq? @a @string))", array, "");
        // Here @a serves the comparison alone: it has no kind, so "ab" stays plain while "cd" is
        // coloured.
        row("not-eq? between captures", "((array (string) @a (string) @string) (#not-eq? @a @string))", array,
            "string 7-11");
        row("is-not? and set! hold", "((number) @number (#is-not? local) (#set! x y))", array,
            "number 13-15");
        row("unknown predicates hold", "((number) @number (#whatever? @number \"x\"))", array,
            "number 13-15");
    }

    void customQueries() {
        QFETCH(QByteArray, query);
        QFETCH(QString, text);
        QFETCH(QString, tokens);
        const CustomQuery custom(query);
        const std::optional<SyntaxGrammar> grammar = custom.grammar();
        QVERIFY(grammar);
        QCOMPARE(lineTexts(grammar->tokens(text)), QStringList{tokens});
    }

    // The first query names a node that JSON does not have, the second holds an unclosed regular
    // expression. Either one makes load() return nothing, rather than a grammar that lacks a
    // pattern.
    void queriesThatDoNotCompile() {
        QVERIFY(!CustomQuery("(no_such_node) @string").grammar());
        QVERIFY(!CustomQuery("((string) @string (#match? @string \"[\"))").grammar());
    }
};

CORVASK_TEST_MAIN(GrammarTokensTest)
#include "test_grammar_tokens.moc"
