/*
 * Checks how the syntax tokens of whole files reach the lines of a diff. FileSyntax splits a text
 * into lines and keeps a list of tokens for each; DiffSyntax holds one for the old and one for the
 * new version and looks a diff line up by its number and text. The last step moves token offsets
 * to the columns they have once tabs are expanded. The tests follow this path, with a real git
 * diff in the middle.
 */
#include "kit/git/diff_parser.h"
#include "kit/git/diff_syntax.h"
#include "support/diff_records.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include "../syntax/token_text.h"

using namespace corvask;
using namespace corvask::testing;
using Kind = SyntaxToken::Kind;

namespace {

// QVERIFY cannot be used here, since on failure it returns without a value. qFatal ends the run
// with the path in the message instead of reading an empty optional.
SyntaxGrammar grammarFor(const QString& path) {
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    if (!grammar) qFatal("no grammar for %s", qPrintable(path));
    return *grammar;
}

// The upper bound is the first offset after the token, so token(1, 2) covers the single character
// at offset 1. The kind is left at its default where a test is about offsets alone.
SyntaxToken token(int lower, int upper, Kind kind = Kind::keyword) {
    return {{lower, upper}, kind};
}

// The position is not looked at: one token of this kind anywhere in the line is enough, and an
// empty list gives false.
bool hasKind(const LineTokens& tokens, Kind kind) {
    return std::any_of(tokens.begin(), tokens.end(), [kind](const SyntaxToken& t) { return t.kind == kind; });
}

} // namespace

class DiffSyntaxTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void splitsTheFileAtEveryLineFeed() {
        // The number of lines is one more than the number of line feeds, so a text that ends in
        // one has an empty last line, and an empty text is one empty line. A carriage return stays
        // in the line, as it does in the text of a diff line, which is compared with it later.
        const QList<std::pair<QString, QStringList>> cases{
            {QStringLiteral("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
            {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a\r"), QStringLiteral("b\r"), QString()}},
            {QStringLiteral("\n\n"), {QString(), QString(), QString()}},
            {QString(), {QString()}},
        };
        for (const auto& [text, lines] : cases) {
            const FileSyntax file(grammarFor(QStringLiteral("x.js")), text);
            QCOMPARE(file.lines, lines);
            // Lines and token lists share their index, so a lookup that has checked one size may
            // read both.
            QCOMPARE(file.tokens.size(), lines.size());
        }
        const FileSyntax file(grammarFor(QStringLiteral("x.js")),
                              QStringLiteral("let a = 1;\r\n// note\r\n"));
        QVERIFY(hasKind(file.tokens[0], Kind::keyword));
        QVERIFY(hasKind(file.tokens[1], Kind::comment));
    }

    // A renamed and edited file: removed lines read the old version, context and added lines the new one,
    // each at its own line number.
    void givesEachLineTheTokensOfItsOwnVersion() {
        TempRepo repo;
        // The shared lines keep the two versions similar enough for git to see a rename, and they
        // supply the context lines.
        const QByteArray common = "function f() {}\nlet kept = 1;\nlet more = [1, 2, 3];\n// the end\n";
        const QByteArray oldText = "// header\nconst name = \"text\";\n" + common;
        const QByteArray newText = "let count = 42;\n// header\nconst name = 7;\n" + common;
        repo.commitFile(QStringLiteral("src/old.js"), oldText);
        repo.git({QStringLiteral("mv"), QStringLiteral("src/old.js"), QStringLiteral("src/new.js")});
        repo.write(QStringLiteral("src/new.js"), newText);
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        const QList<FileDiff> diffs = DiffParser::parse(
            repo.git(QStringList{QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("-M")} +
                     Repository::diffOptions()));
        QCOMPARE(diffs.size(), 1);
        QCOMPARE(diffs[0].status, FileDiff::Status::renamed);

        const SyntaxGrammar grammar = grammarFor(diffs[0].newPath);
        const DiffSyntax syntax{FileSyntax(grammar, QString::fromUtf8(oldText)),
                                FileSyntax(grammar, QString::fromUtf8(newText))};
        int removed = 0, added = 0, context = 0;
        // value(0) gives an empty hunk if there is none, so such a failure shows up at the counts
        // after the loop and not as an invalid access.
        for (const DiffLine& line : diffs[0].hunks.value(0).lines) {
            const std::optional<LineTokens> tokens = syntax.tokens(line);
            QVERIFY2(tokens, qPrintable(toString(line)));
            const bool isRemoved = line.kind == DiffLine::Kind::removed;
            const FileSyntax& side = isRemoved ? *syntax.old : *syntax.new_;
            // Line numbers start at 1 and the lists at 0.
            const int index = (isRemoved ? *line.oldNumber : *line.newNumber) - 1;
            QCOMPARE(tokenText(*tokens), tokenText(side.tokens[index]));
            (isRemoved ? removed : line.kind == DiffLine::Kind::added ? added : context) += 1;
            // This line starts the same in both versions but ends in a string in the old one and
            // in a number in the new one, which proves that the tokens come from the right
            // version.
            if (line.text.startsWith(QLatin1String("const name")))
                QVERIFY(hasKind(*tokens, isRemoved ? Kind::string : Kind::number));
        }
        // Without this check the loop could pass without having met one of the three kinds of
        // line.
        QVERIFY(removed > 0 && added > 0 && context > 0);
    }

    // The old version is left unset, and the new one has three lines, the last of them empty. So 4
    // is the first number past the end, and 0 would be index -1. A line whose text differs from
    // the file gets no tokens, since their offsets would not fit it.
    void givesNothingWithoutAMatchingFileLine() {
        DiffSyntax syntax;
        syntax.new_ =
            FileSyntax(grammarFor(QStringLiteral("x.js")), QStringLiteral("let a = 1;\nlet b = 2;\n"));
        const QList<std::pair<const char*, DiffLine>> cases{
            {"number 0", addedLine(QStringLiteral("let a = 1;"), 0)},
            {"past the end", addedLine(QStringLiteral("let a = 1;"), 4)},
            {"text changed since", addedLine(QStringLiteral("let a = 10;"), 1)},
            {"no new number", removedLine(QStringLiteral("let a = 1;"), 1)}, // and no old version
        };
        for (const auto& [name, line] : cases)
            QVERIFY2(!syntax.tokens(line), name);
        // A context line is looked up by its new number, here 2; the old number 9 plays no part.
        QVERIFY(syntax.tokens(contextLine(QStringLiteral("let b = 2;"), 9, 2)));
        QVERIFY(syntax.tokens(addedLine(QString(), 3))); // the empty last line
    }

    void expandsTabsToDisplayColumns() {
        // A tab takes the given number of columns wherever it stands: the "x" at offset 1 follows
        // one tab and moves to column 4.
        const LineTokens keyword{token(1, 2)};
        QCOMPARE(DiffSyntax::expandingTabs(keyword, u"\tx = 1", 4), LineTokens{token(4, 5)});
        QCOMPARE(DiffSyntax::expandingTabs({token(2, 3)}, u"\t\tx", 4), LineTokens{token(8, 9)});
        const LineTokens several{token(0, 3, Kind::type), token(4, 7, Kind::string),
                                 token(9, 10, Kind::number)};
        // Tabs are not aligned to tab stops. The string at offset 4 follows one tab and moves by 3
        // to column 7, where a stop would be at 4; the number at 9 follows three tabs and moves by
        // 9 to 18. Each token keeps its length and kind.
        QCOMPARE(
            DiffSyntax::expandingTabs(several, u"int\t\"a\"\t\t1", 4),
            (LineTokens{token(0, 3, Kind::type), token(7, 10, Kind::string), token(18, 19, Kind::number)}));
        // Characters, not code units: the emoji before the tab is one column of the offsets.
        QCOMPARE(DiffSyntax::expandingTabs({token(2, 3)}, QStringLiteral("\U0001F44D\U0001F3FD\tx"), 4),
                 LineTokens{token(5, 6)});
        // The same offsets with spaces in place of the tabs stay as they are.
        QCOMPARE(DiffSyntax::expandingTabs(several, u"int \"a\"  1", 4), several);
    }
};

CORVASK_TEST_MAIN(DiffSyntaxTest)
#include "test_diff_syntax.moc"
