#pragma once

#include "kit/git/diff_hunk.h"

#include <QHash>
#include <QList>
#include <QStringView>
#include <span>
#include <vector>

namespace corvask {

// The words that changed between a removed line and the added line that replaced it. Pure and without
// state, so the views call it for every line on every redraw, from any thread.
namespace InlineChange {

// A half-open range of user-perceived characters (extended grapheme clusters) of one line.
struct Range {
    int lowerBound = 0;
    int upperBound = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// Above this product of the two lines' token counts the words are not compared; the lines get the
// character fallback instead.
constexpr qint64 maximumComparison = 40'000;

// Which removed line of the hunk is compared with which added line, by index into its lines: the k-th
// removed line of a run with the k-th added line that follows it. Each pair is held in both directions;
// unpaired lines have no entry.
QHash<int, int> pairs(const DiffHunk& hunk);
// The same pairing as one entry per line of the hunk: the partner's index, or -1. Cheaper than the
// map for a hunk of many lines.
std::vector<int> partners(const DiffHunk& hunk);

// The changed ranges of `line` compared with `other`, ascending and apart, in characters of `line`.
// Empty for identical lines, for lines too different to compare word by word, and for a change of
// whitespace only.
QList<Range> ranges(QStringView line, QStringView other);

// The tokens of `line` that belong to the longest common subsequence that a walk from the front picks:
// true at each common index. Tokens are given as ids, equal ids standing for equal tokens; the ids of
// `line` are non-negative, and an id of `other` that `line` lacks never matches.
std::vector<bool> commonTokens(std::span<const int> line, std::span<const int> other);

} // namespace InlineChange

} // namespace corvask
