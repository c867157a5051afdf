#pragma once

#include "kit/git/diff_hunk.h"

#include <QHash>
#include <QList>
#include <QStringView>
#include <span>
#include <vector>

namespace corvask {

// The words that changed between a removed line and the added line that replaced it. Its functions are
// pure and without state, so the views call them for every line on every redraw, from any thread.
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

// Makes `partners` a few lines at a time, so a hunk of a million lines never holds its caller long.
// The hunk must outlive the reader.
class PartnerReader {
  public:
    explicit PartnerReader(const DiffHunk& hunk);
    bool atEnd() const { return m_next >= m_hunk->lines.size(); }
    // Looks over up to `limit` more lines; returns how many it looked over.
    int read(int limit);
    // The partners, complete once the reader is at its end.
    std::vector<int> take() { return std::move(m_partners); }

  private:
    void flush();

    const DiffHunk* m_hunk;
    std::vector<int> m_partners;
    int m_next = 0; // the first line not yet looked over
    // The removed and added lines of the run being read.
    int m_removedStart = 0;
    int m_removedCount = 0;
    int m_addedStart = 0;
    int m_addedCount = 0;
};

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
