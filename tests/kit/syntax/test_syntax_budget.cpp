/*
 * Checks that highlighting stays bounded on texts that are expensive to parse, and that large but
 * ordinary files do not pay for it. Hostile input is compared with what the line scanner,
 * SyntaxLanguage, gives for the same lines, or for Markdown with the block colours alone. Ordinary
 * pieces are repeated to a tenth of the maximum length and compared with the colours of a single
 * piece.
 */
#include "kit/syntax/syntax_grammar.h"
#include "kit/syntax/syntax_language.h"
#include "token_text.h"

#include <QTest>

using namespace corvask;
using corvask::testing::lineTexts;
using corvask::testing::tokenText;

namespace {

// Rounds down to whole units: 100,000 characters of a three-character unit become 33,333 copies,
// or 99,999 characters.
QString repeatedTo(qsizetype size, const QString& unit) {
    return unit.repeated(size / unit.size());
}

// A piece of ordinary source, repeated to a large file of ordinary shape.
const char* const javaScriptPiece =
    "/** Keeps the state. */\n"
    "export class Widget extends Base {\n"
    "  constructor(name, options = {}) {\n"
    "    super(name);\n"
    "    this.label = `item ${name} #${options.count ?? 1}`;\n"
    "  }\n"
    "  async render(items) {\n"
    "    const result = await Promise.all(items.map((item) => item.value * 2.5));\n"
    "    if (result.length > 0x1F && !this.hidden) return \"done\\n\";\n"
    "    return [[1, 2], [3, (4 + (5 * 6))]];\n"
    "  }\n"
    "}\n";
// One line ending in a comma, with no array around it, so that copies can simply follow one
// another.
const char* const jsonPiece =
    "  {\"id\": 1, \"name\": \"entry \\\"1\\\"\", \"score\": 1.25, \"active\": true,"
    " \"tags\": [\"a\", [\"b\", [null]]], \"nested\": {\"depth\": {\"path\": \"/x/1\"}}},\n";
const char* const markdownPiece =
    "## Section\n\n"
    "Some *emphasis* and **strong** text with `code`, a [link](https://example.org/) "
    "and _more_ words.\n\n"
    "- item one\n- item **two** with `x`\n\n"
    "```js\nlet a = 1;\n```\n\n";
const char* const pythonPiece = "class Widget(Base):\n"
                                "    \"\"\"Keeps the state.\"\"\"\n"
                                "    def render(self, items: list[int]) -> str:\n"
                                "        return f\"{len(items)} items\" if items else [(1, 2), {3: [4]}]\n\n";

} // namespace

class SyntaxBudgetTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Lines of 100,000 characters on which tree-sitter's cost grows with the square of the length: the
    // file is coloured by the keyword scanner instead, line by line.
    void hostileLinesFallBackToTheScanner_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        const qsizetype size = 100'000;
        QTest::newRow("javascript nested parentheses") << "x.js" << repeatedTo(size, QStringLiteral("("));
        QTest::newRow("javascript nested brackets") << "x.js" << repeatedTo(size, QStringLiteral("["));
        // Opens 20,000 template strings and closes them again. An opening has three characters and
        // a closing two, which makes 100,000 together.
        QTest::newRow("javascript nested template strings")
            << "x.js" << QStringLiteral("`${").repeated(size / 5) + QStringLiteral("}`").repeated(size / 5);
        QTest::newRow("typescript nested parentheses") << "x.ts" << repeatedTo(size, QStringLiteral("("));
        QTest::newRow("json nested brackets") << "x.json" << repeatedTo(size, QStringLiteral("["));
        QTest::newRow("json nested objects") << "x.json" << repeatedTo(size, QStringLiteral("{\"a\":"));
    }
    void hostileLinesFallBackToTheScanner() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
        QVERIFY(grammar);
        const SyntaxLanguage* scanner = SyntaxLanguage::forPath(path);
        QVERIFY(scanner);
        // The ordinary first line shows that the fallback takes in the whole file and not just the
        // long line.
        const QString text =
            QStringLiteral("function f() { return \"x\" + 1; }\n") + line + QLatin1Char('\n');
        QStringList expected;
        // Splitting at line feeds gives three lines, the last one empty, just as the grammar
        // answers them.
        for (const QString& each : text.split(QLatin1Char('\n')))
            expected << tokenText(scanner->tokens(each));
        QCOMPARE(lineTexts(grammar->tokens(text)), expected);
    }

    // Markdown has no scanner table: a paragraph of emphasis markers loses only the inline colours, and
    // the block colours (the heading) stay.
    void hostileMarkdownKeepsItsBlockColours_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("emphasis run") << repeatedTo(100'000, QStringLiteral("*a "));
        QTest::newRow("underscore run") << repeatedTo(100'000, QStringLiteral("_a "));
        QTest::newRow("mixed emphasis") << repeatedTo(100'000, QStringLiteral("**_"));
    }
    // The long paragraph is the third line, after the heading and a blank one. It ends up with no
    // tokens at all, while the heading looks as it does when highlighted alone.
    void hostileMarkdownKeepsItsBlockColours() {
        QFETCH(QString, line);
        const std::optional<SyntaxGrammar> markdown = SyntaxGrammar::forPath(u"notes.md");
        QVERIFY(markdown);
        const QStringList lines = lineTexts(markdown->tokens(QStringLiteral("# Title\n\n") + line));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], lineTexts(markdown->tokens(QStringLiteral("# Title")))[0]);
        // Without this check, two equally empty headings would pass the comparison above.
        QVERIFY(!lines[0].isEmpty());
        QCOMPARE(lines[2], QString());
    }

    // Large files of ordinary shape stay within the budget: every line is coloured as the same
    // piece is when highlighted alone.
    void ordinaryFilesKeepTheirGrammarColours_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("piece");
        QTest::newRow("javascript") << "x.js" << QString::fromUtf8(javaScriptPiece);
        QTest::newRow("typescript") << "x.ts" << QString::fromUtf8(javaScriptPiece);
        QTest::newRow("json lines") << "x.json" << QString::fromUtf8(jsonPiece);
        QTest::newRow("markdown") << "x.md" << QString::fromUtf8(markdownPiece);
        QTest::newRow("python") << "x.py" << QString::fromUtf8(pythonPiece);
    }
    void ordinaryFilesKeepTheirGrammarColours() {
        QFETCH(QString, path);
        QFETCH(QString, piece);
        const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
        QVERIFY(grammar);
        // Whole copies only, up to a tenth of the maximum length, so the text is large but well
        // below the point where colours are turned off for length.
        const QString text = piece.repeated(SyntaxGrammar::maximumLength / 10 / piece.size());
        const QStringList alone = lineTexts(grammar->tokens(piece));
        const QStringList whole = lineTexts(grammar->tokens(text));
        // The last entry is the empty line after the final line feed, which the next copy fills
        // when pieces are joined. The JavaScript piece has 12 lines, so ten copies would give 121
        // entries.
        const qsizetype pieceLines = alone.size() - 1; // the piece ends in a line feed
        QCOMPARE(whole.size(), pieceLines * (text.size() / piece.size()) + 1);
        QCOMPARE(whole.mid(0, pieceLines), alone.mid(0, pieceLines));
        // The last copy, just before the final empty line. With 121 entries it starts at 121 - 1 -
        // 12 = 108. A budget that ran out along the way would show here and not in the first copy.
        QCOMPARE(whole.mid(whole.size() - 1 - pieceLines, pieceLines), alone.mid(0, pieceLines));
        // The grammar's colours, not the scanner's: something the scanner cannot tell is coloured.
        if (const SyntaxLanguage* scanner = SyntaxLanguage::forPath(path)) {
            QStringList scanned;
            for (const QString& line : piece.split(QLatin1Char('\n')))
                scanned << tokenText(scanner->tokens(line));
            // If both gave the same colours, the comparisons above could not tell the grammar from
            // a fallback. Markdown has no scanner and skips this.
            QVERIFY(alone != scanned);
        }
    }
};

// Starts a QCoreApplication, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(SyntaxBudgetTest)
#include "test_syntax_budget.moc"
