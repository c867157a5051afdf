/*
 * Finds the tokens of a diff line in the stored syntax of the old or new file version, and moves
 * token ranges from characters to display columns. The lookup returns the stored ranges as they
 * are; widening tabs is a separate step that needs the text of the same line.
 */
#include "kit/git/diff_syntax.h"

#include "kit/syntax/canonical_text.h"
#include "kit/syntax/grapheme_clusters.h"

#include <algorithm>
#include <vector>

namespace corvask {

std::optional<LineTokens> DiffSyntax::tokens(const DiffLine& line) const {
    const bool removed = line.kind == DiffLine::Kind::removed;
    const std::optional<FileSyntax>& side = removed ? old : new_;
    const std::optional<int>& number = removed ? line.oldNumber : line.newNumber;
    if (!side || !number) return std::nullopt;
    // Diff lines count from 1 and the lists from 0, so a number of 0 gives -1 here and is turned
    // away by the range check.
    const qsizetype index = qsizetype(*number) - 1;
    if (index < 0 || index >= side->lines.size() || index >= side->tokens.size()) return std::nullopt;
    if (!CanonicalText::equal(side->lines[index], line.text)) return std::nullopt;
    return side->tokens[index];
}

LineTokens DiffSyntax::expandingTabs(const LineTokens& tokens, QStringView text, int tabWidth) {
    if (!text.contains(u'\t')) return tokens;
    // The column at which each character starts, and one past the last.
    const std::vector<int> starts = GraphemeClusters::boundaries(text);
    const int count = int(starts.size()) - 1;
    std::vector<int> columns(size_t(count) + 1, 0);
    // With a tab width of 4, "a", a tab and "b" start at columns 0, 1 and 5 and end at 6, so a
    // token on "b" moves from 2..3 to 5..6.
    for (int k = 0; k < count; ++k) {
        const bool tab = starts[size_t(k) + 1] - starts[size_t(k)] == 1 && text[starts[size_t(k)]] == u'\t';
        columns[size_t(k) + 1] = columns[size_t(k)] + (tab ? tabWidth : 1);
    }
    // Ranges are clamped to the line, so tokens of some other text cannot read past it.
    const auto column = [&](int offset) { return columns[size_t(std::clamp(offset, 0, count))]; };
    LineTokens result;
    result.reserve(tokens.size());
    for (const SyntaxToken& token : tokens)
        result.append({{column(token.range.lowerBound), column(token.range.upperBound)}, token.kind});
    return result;
}

} // namespace corvask
