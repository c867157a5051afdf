/*
 * Measures two ways of colouring source text. The grammar's tokens for a whole text are timed
 * against a bare tree-sitter parse of the same text, and the keyword scanner is timed alone, line
 * by line, with its throughput printed. Both parts count the tokens they get and exit with an
 * error if there were none, so a highlighter that found nothing cannot pass as a fast one.
 */
#include "bench/bench.h"
#include "bench/highlight_texts.h"

#include "kit/syntax/syntax_grammar.h"
#include "kit/syntax/syntax_language.h"

#include <QElapsedTimer>
#include <cstdio>
#include <tree_sitter/api.h>

namespace corvask::bench {
namespace {

// The peer: one parse of the same UTF-16 text with a fresh parser, nothing else.
void bareParse(const TSLanguage* language, const QString& text) {
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, language);
    // The length is in bytes, two for each UTF-16 unit: 1,000 units make 2,000 bytes.
    TSTree* tree =
        ts_parser_parse_string_encoding(parser, nullptr, reinterpret_cast<const char*>(text.utf16()),
                                        uint32_t(text.size() * 2), TSInputEncodingUTF16LE);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
}

void compare(const Context& context, const QString& label, const QString& path, const QString& text) {
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    if (!grammar) {
        std::fprintf(stderr, "highlight: no grammar for %s (are the queries installed?)\n", qPrintable(path));
        std::exit(1);
    }
    const int runs = context.size(5, 3);
    grammar->tokens(text.left(1000)); // first use of the per-thread state, outside the timing
    qsizetype tokens = 0;
    const auto [ours, peer] = medianPairMs(
        runs,
        [&] {
            for (const LineTokens& line : grammar->tokens(text))
                tokens += line.size();
        },
        [&] { bareParse(grammar->language, text); });
    report(QStringLiteral("highlight %1 (%2 KB)").arg(label).arg(text.size() / 1000), ours, peer, 3.0,
           QStringLiteral("ts_parser_parse"));
    if (tokens == 0) std::exit(1);
}

void highlight(const Context& context) {
    // Capped at the grammar's own maximum length, so the text asked for is never longer than that.
    const qsizetype size = std::min<qsizetype>(context.size(1'000'000, 20'000), SyntaxGrammar::maximumLength);
    compare(context, QStringLiteral("javascript"), QStringLiteral("bench.js"), javaScriptText(size));
    compare(context, QStringLiteral("json"), QStringLiteral("bench.json"), jsonText(size));

    // The keyword scanner, line by line as the views call it.
    const QStringList lines = javaScriptText(context.size(100'000, 1'000) * 40).split(QLatin1Char('\n'));
    const int lineCount = int(std::min<qsizetype>(lines.size(), context.size(100'000, 1'000)));
    const SyntaxLanguage& language = SyntaxLanguage::javaScript();
    qsizetype characters = 0;
    qsizetype tokens = 0;
    const double ms = medianMs(context.size(5, 1), [&] {
        // Reset in each run so that the rates below rest on a single pass; tokens may add up, as
        // it is only compared with zero.
        characters = 0;
        for (int i = 0; i < lineCount; ++i) {
            tokens += language.tokens(lines[i]).size();
            characters += lines[i].size();
        }
    });
    // The time is in milliseconds, hence the division: 100,000 lines in 50 ms are 2,000,000
    // lines/s.
    std::printf("highlight keyword scanner: %d lines (%.1f MB) in %.2f ms, %.0f lines/s, %.1f MB/s\n",
                lineCount, double(characters) / 1e6, ms, lineCount / (ms / 1000),
                double(characters) / 1e6 / (ms / 1000));
    std::fflush(stdout);
    if (tokens == 0) std::exit(1);
}

} // namespace

CORVASK_BENCHMARK("highlight", highlight);

} // namespace corvask::bench
