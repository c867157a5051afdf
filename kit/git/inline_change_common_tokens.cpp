// The longest common subsequence of two token lists, bit-parallel.
//
// The table L[i][j] (the common length of line[i...] and other[j...]) is never built cell by cell. Each of
// its rows is kept as one bit per column instead, bit set where L does not drop from one column to the
// next, and a whole row follows from the one below it with a few word-wide additions (the method of
// Allison and Dix). The walk from the front then reads single bits and prefix counts of those rows, so it
// picks the very tokens that a walk over the full table picks.
#include "kit/git/inline_change.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace corvask {

namespace {

using Word = std::uint64_t;
constexpr int wordBits = 64;

// The rows of the table, each `words` long. Row k describes L[n - k][...]; bit p of a row stands for the
// step between columns m - 1 - p and m - p, so that additions carry towards the front of `other`.
class Rows {
  public:
    Rows(int n, int m)
        : m(m), words((m + wordBits - 1) / wordBits), bits(size_t(n + 1) * size_t(words), ~Word(0)) {}

    Word* row(int k) { return bits.data() + size_t(k) * size_t(words); }
    const Word* row(int k) const { return bits.data() + size_t(k) * size_t(words); }
    int wordCount() const { return words; }

    // L[n - k][j]: the zero bits among the first m - j bits of row k.
    int common(int k, int j) const {
        const int count = m - j;
        const Word* bitsOfRow = row(k);
        int ones = 0;
        const int whole = count / wordBits;
        for (int w = 0; w < whole; ++w)
            ones += std::popcount(bitsOfRow[w]);
        if (const int rest = count % wordBits)
            ones += std::popcount(bitsOfRow[whole] & ((Word(1) << rest) - 1));
        return count - ones;
    }

    // L[n - k][j] - L[n - k][j + 1], which is 0 or 1.
    int drop(int k, int j) const {
        const int p = m - 1 - j;
        return int(~row(k)[p / wordBits] >> (p % wordBits) & 1);
    }

  private:
    int m;
    int words;
    std::vector<Word> bits;
};

} // namespace

std::vector<bool> InlineChange::commonTokens(std::span<const int> line, std::span<const int> other) {
    const int n = int(line.size());
    const int m = int(other.size());
    std::vector<bool> common(size_t(n), false);
    if (n == 0 || m == 0) return common;

    // For each id of `line`, the columns of `other` that hold it.
    const int idCount = *std::max_element(line.begin(), line.end()) + 1;
    Rows rows(n, m);
    const int words = rows.wordCount();
    std::vector<Word> matches(size_t(idCount) * size_t(words), 0);
    for (int j = 0; j < m; ++j) {
        const int id = other[size_t(j)];
        if (id < 0 || id >= idCount) continue;
        const int p = m - 1 - j;
        matches[size_t(id) * size_t(words) + size_t(p / wordBits)] |= Word(1) << (p % wordBits);
    }

    // Row 0 (all ones) is the empty suffix of `line`; row k adds token n - k.
    for (int k = 1; k <= n; ++k) {
        const Word* below = rows.row(k - 1);
        Word* row = rows.row(k);
        const Word* match = matches.data() + size_t(line[size_t(n - k)]) * size_t(words);
        Word carry = 0;
        for (int w = 0; w < words; ++w) {
            const Word v = below[w];
            const Word u = v & match[w];
            const Word sum = v + u;
            const Word total = sum + carry;
            carry = Word(sum < v) | Word(total < sum);
            row[w] = total | (v & ~match[w]);
        }
    }

    // The walk: on a match take both; otherwise step along `other` only when that keeps a longer common
    // part than stepping along `line` (ties step along `line`).
    int i = 0, j = 0;
    int here = rows.common(n, 0);     // L[i][j]
    int down = rows.common(n - 1, 0); // L[i + 1][j]
    while (i < n && j < m) {
        if (line[size_t(i)] == other[size_t(j)]) {
            common[size_t(i)] = true;
            ++i;
            ++j;
            here -= 1;
            if (i < n) down = rows.common(n - i - 1, j);
        } else if (const int right = here - rows.drop(n - i, j); down < right) {
            down -= rows.drop(n - i - 1, j);
            here = right;
            ++j;
        } else {
            ++i;
            here = down;
            if (i < n) down = rows.common(n - i - 1, j);
        }
    }
    return common;
}

} // namespace corvask
