/*
 * Checks how one diff line becomes display text with coloured runs. Each table row gives a line,
 * an optional counterpart, a path, optional syntax tokens and a query; LineText::buildRuns turns
 * them into a StyledText, and describe() flattens its runs into one string to compare. Two units
 * meet here: tokens count characters of the raw line, while runs count QChars of the displayed
 * line, where a tab has become four spaces. A last test pins the sign for each kind of line.
 */
#include "app/views/common/line_text.h"
#include "kit/syntax/syntax_language.h"

#include <QTest>

using namespace corvask;

Q_DECLARE_METATYPE(corvask::LineTokens)
Q_DECLARE_METATYPE(corvask::DiffLine::Kind)

namespace {

// "start-end foreground/background" per run, "-" for an absent colour, runs joined by "; ".
QString describe(const StyledText& styled) {
    QStringList runs;
    for (const StyledRun& run : styled.runs)
        runs.append(QStringLiteral("%1-%2 %3/%4")
                        .arg(run.start)
                        .arg(run.start + run.length)
                        .arg(run.foreground ? Tokens::name(*run.foreground) : QStringLiteral("-"))
                        .arg(run.background ? Tokens::name(*run.background) : QStringLiteral("-")));
    return runs.join(QStringLiteral("; "));
}

// The end is exclusive and both bounds count characters, not QChars: token(7, 8) covers just the
// "x" of "return x;".
SyntaxToken token(int from, int to, SyntaxToken::Kind kind = SyntaxToken::Kind::keyword) {
    return SyntaxToken{{from, to}, kind};
}

} // namespace

class LineTextTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void buildsRuns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DiffLine::Kind>("kind");
        QTest::addColumn<QString>("counterpart"); // null: no counterpart
        QTest::addColumn<QString>("path");        // names the keyword scanner's language
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<LineTokens>("tokens");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("runs");
        const auto context = DiffLine::Kind::context;
        const auto added = DiffLine::Kind::added;
        const auto removed = DiffLine::Kind::removed;
        // A default QString is null, which buildsRuns() reads as no counterpart; an empty but
        // non-null string would count as a counterpart without text.
        const QString none;
        const QString plain = QStringLiteral("a.txt");
        const QString cpp = QStringLiteral("a.cpp");

        QTest::newRow("an empty line shows one space")
            << "" << context << none << plain << false << LineTokens{} << ""
            << " "
            << "";
        QTest::newRow("a space finds an empty line")
            << "" << context << none << plain << false << LineTokens{} << " "
            << " "
            << "0-1 -/findMatchFill";
        // Token 1-2 is the x after the tab. The tab widens from one place to four, a shift of
        // three, which gives 4-5.
        QTest::newRow("a tab is four columns, tokens move past it")
            << "\tx" << context << none << plain << true << LineTokens{token(1, 2)} << ""
            << "    x"
            << "4-5 syntaxKeyword/-";
        // The scanner would colour "return" at 0-6. No such run appears, so the given tokens
        // replace its result rather than add to it.
        QTest::newRow("the file's tokens beat the keyword scanner")
            << "return x;" << context << none << cpp << true
            << LineTokens{token(7, 8, SyntaxToken::Kind::number)} << ""
            << "return x;"
            << "7-8 syntaxNumber/-";
        QTest::newRow("without the file's tokens the scanner colours")
            << "return x;" << context << none << cpp << false << LineTokens{} << ""
            << "return x;"
            << "0-6 syntaxKeyword/-";
        // Keyword 0-4 and string 2-6 share 2-4. The later token takes it, so the first run is cut
        // to 0-2.
        QTest::newRow("a later token wins where tokens overlap")
            << "abcdef" << context << none << plain << true
            << LineTokens{token(0, 4), token(2, 6, SyntaxToken::Kind::string)} << ""
            << "abcdef"
            << "0-2 syntaxKeyword/-; 2-6 syntaxString/-";
        QTest::newRow("context lines get no word marks")
            << "let a = 1" << context << "let a = 2" << plain << false << LineTokens{} << ""
            << "let a = 1"
            << "";
        QTest::newRow("a removed line marks its changed word")
            << "let a = 1" << removed << "let a = 2" << plain << false << LineTokens{} << ""
            << "let a = 1"
            << "8-9 -/removedWordFill";
        QTest::newRow("an added line marks its changed word")
            << "let a = 2" << added << "let a = 1" << plain << false << LineTokens{} << ""
            << "let a = 2"
            << "8-9 -/addedWordFill";
        QTest::newRow("a marked word keeps its syntax colour")
            << "let a = 1" << removed << "let a = 2" << plain << true
            << LineTokens{token(8, 9, SyntaxToken::Kind::number)} << ""
            << "let a = 1"
            << "8-9 syntaxNumber/removedWordFill";
        // Case is ignored, so "LET" finds 0-3. The mark on the digit at 8-9 is dropped although
        // the match lies elsewhere on the line.
        QTest::newRow("a match hides the line's word marks")
            << "let a = 1" << removed << "let a = 2" << plain << false << LineTokens{} << "LET"
            << "let a = 1"
            << "0-3 -/findMatchFill";
        QTest::newRow("a query that misses keeps the word marks")
            << "let a = 1" << removed << "let a = 2" << plain << false << LineTokens{} << "zzz"
            << "let a = 1"
            << "8-9 -/removedWordFill";
        // After the match at 0-2 the search goes on from 2, where a single "a" is too short for
        // the query.
        QTest::newRow("matches do not overlap")
            << "aaa" << context << none << plain << false << LineTokens{} << "aa"
            << "aaa"
            << "0-2 -/findMatchFill";
        QTest::newRow("matches follow each other")
            << "aXaaXa" << context << none << plain << false << LineTokens{} << "xa"
            << "aXaaXa"
            << "1-3 -/findMatchFill; 4-6 -/findMatchFill";
        QTest::newRow("four spaces find a tab")
            << "\tx" << context << none << plain << false << LineTokens{} << "    "
            << "    x"
            << "0-4 -/findMatchFill";
        QTest::newRow("a tab in the query finds nothing")
            << "\tx" << context << none << plain << false << LineTokens{} << "\t"
            << "    x"
            << "";
        // The family emoji is three surrogate pairs and two joiners: 8 QChars but one character.
        // The space is character 1 and x is character 2, so token 2-3 lands on QChars 9-10.
        QTest::newRow("an emoji sequence is one character")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 x") << context << none << plain
            << true << LineTokens{token(2, 3)} << ""
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 x") << "9-10 syntaxKeyword/-";
        QTest::newRow("a combining mark joins its letter")
            << QStringLiteral("e\u0301xy") << context << none << plain << true << LineTokens{token(1, 2)}
            << "" << QStringLiteral("e\u0301xy") << "2-3 syntaxKeyword/-";
        // The two emoji share their high surrogate and differ only in the low one; a comparison by
        // QChar would mark 3-4 and split the pair.
        QTest::newRow("a changed emoji is marked whole")
            << QStringLiteral("a \U0001F600 b") << removed << QStringLiteral("a \U0001F603 b") << plain
            << false << LineTokens{} << "" << QStringLiteral("a \U0001F600 b") << "2-4 -/removedWordFill";
        QTest::newRow("a tab before a changed word moves its mark")
            << "\tx = 1" << added << "\tx = 2" << plain << false << LineTokens{} << ""
            << "    x = 1"
            << "8-9 -/addedWordFill";
    }
    // A null counterpart and a false highlighted column become std::nullopt, so an empty token
    // list stays distinct from no list at all, the case in which the scanner colours.
    void buildsRuns() {
        QFETCH(QString, text);
        QFETCH(DiffLine::Kind, kind);
        QFETCH(QString, counterpart);
        QFETCH(QString, path);
        QFETCH(bool, highlighted);
        QFETCH(LineTokens, tokens);
        QFETCH(QString, query);
        QFETCH(QString, display);
        QFETCH(QString, runs);
        DiffLine line;
        line.text = text;
        line.kind = kind;
        const StyledText styled = LineText::buildRuns(
            line, counterpart.isNull() ? std::nullopt : std::optional(counterpart),
            SyntaxLanguage::forPath(path), highlighted ? std::optional(tokens) : std::nullopt, query);
        QCOMPARE(styled.text, display);
        QCOMPARE(describe(styled), runs);
    }

    void signsUseTheMinusSign() {
        // U+2212 is not the ASCII hyphen, so code that compares this sign must not look for "-".
        QCOMPARE(LineText::sign(DiffLine::Kind::removed), QStringLiteral("\u2212"));
        QCOMPARE(LineText::sign(DiffLine::Kind::added), QStringLiteral("+"));
        QCOMPARE(LineText::sign(DiffLine::Kind::context), QStringLiteral(" "));
    }
};

// This main creates a QCoreApplication only, so the code under test has to work without fonts or
// widgets.
QTEST_GUILESS_MAIN(LineTextTest)
#include "test_line_text.moc"
