/*
 * Builds single-line inputs that are costly to parse and times their tokenizing against ordinary
 * text in the same language. All texts are made up front, and a table pairs each hostile line with
 * its peer. For each pair the loop looks up the grammar by path, warms it with a slice of the
 * peer, times both texts through that one grammar and reports the two results.
 */
#include "bench/bench.h"
#include "bench/highlight_texts.h"

#include "kit/syntax/syntax_grammar.h"

#include <cstdio>

namespace corvask::bench {
namespace {

QString repeatedTo(qsizetype size, const QString& unit) {
    QString text;
    text.reserve(size + unit.size());
    // Only whole units are added, so the result may end short of size: 2,000 with a
    // three-character unit gives 666 copies, 1,998 characters. An empty unit would never end the
    // loop.
    while (text.size() + unit.size() <= size)
        text += unit;
    return text;
}

// `${`${…}`}` nested as deep as fits.
QString nestedTemplates(qsizetype size) {
    // One level takes five characters, three to open and two to close, so a size of 2,000 gives
    // 400 balanced levels.
    const qsizetype depth = size / 5;
    return QStringLiteral("`${").repeated(depth) + QStringLiteral("}`").repeated(depth);
}

struct Case {
    QString label;
    // Only picks the grammar and names it in the error; the text itself is in line.
    QString path;
    QString line;
    QString peerLabel;
    QString peerText;
};

// One line each, of the shapes on which tree-sitter's cost grows with the square of the line's
// length, against ordinary text of the same size and language.
void highlightHostile(const Context& context) {
    const qsizetype size = context.size(100'000, 2'000);
    const QString markdown = markdownText(size);
    const QString javaScript = javaScriptText(size);
    const QString json = jsonText(size);
    const QString ordinaryMarkdown = QStringLiteral("ordinary markdown");
    const QString ordinaryJavaScript = QStringLiteral("ordinary javascript");
    const QString ordinaryJson = QStringLiteral("ordinary json");
    const QList<Case> cases{
        {QStringLiteral("markdown emphasis run"), QStringLiteral("x.md"),
         repeatedTo(size, QStringLiteral("*a ")), ordinaryMarkdown, markdown},
        {QStringLiteral("markdown mixed emphasis"), QStringLiteral("x.md"),
         repeatedTo(size, QStringLiteral("**_")), ordinaryMarkdown, markdown},
        {QStringLiteral("javascript nested parentheses"), QStringLiteral("x.js"),
         repeatedTo(size, QStringLiteral("(")), ordinaryJavaScript, javaScript},
        {QStringLiteral("javascript nested brackets"), QStringLiteral("x.js"),
         repeatedTo(size, QStringLiteral("[")), ordinaryJavaScript, javaScript},
        {QStringLiteral("javascript nested template strings"), QStringLiteral("x.js"), nestedTemplates(size),
         ordinaryJavaScript, javaScript},
        {QStringLiteral("json nested brackets"), QStringLiteral("x.json"),
         repeatedTo(size, QStringLiteral("[")), ordinaryJson, json},
    };
    const int runs = context.size(5, 1);
    for (const Case& hostile : cases) {
        const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(hostile.path);
        if (!grammar) {
            std::fprintf(stderr, "highlight-hostile: no grammar for %s (are the queries installed?)\n",
                         qPrintable(hostile.path));
            std::exit(1);
        }
        grammar->tokens(hostile.peerText.left(1000)); // first use of the per-thread state, outside the timing
        const auto [ours, peer] = medianPairMs(
            runs, [&] { grammar->tokens(hostile.line); }, [&] { grammar->tokens(hostile.peerText); });
        // Thousands are rounded down, so the 99,999 characters that three-character units fill of
        // 100,000 show as 99 KB.
        report(
            QStringLiteral("highlight-hostile %1 (%2 KB)").arg(hostile.label).arg(hostile.line.size() / 1000),
            ours, peer, 3.0, hostile.peerLabel);
    }
}

} // namespace

CORVASK_BENCHMARK("highlight-hostile", highlightHostile);

} // namespace corvask::bench
