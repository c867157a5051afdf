/*
 * Turns a hunk's lines into side-by-side rows, with the partner index of a line, negative when it
 * has none, deciding where it stands. The whole-hunk call sizes the list first and then drives the
 * incremental reader once, so both ways of building share one loop.
 */
#include "app/views/review/split_row.h"

#include "kit/git/inline_change.h"

#include <algorithm>
#include <limits>

namespace corvask {

QList<SplitRow> SplitRow::rows(const DiffHunk& hunk) {
    const std::vector<int> partners = InlineChange::partners(hunk);
    QList<SplitRow> rows;
    rows.reserve(count(partners));
    Reader reader(hunk, partners);
    reader.read(rows, std::numeric_limits<int>::max());
    return rows;
}

int SplitRow::count(const std::vector<int>& partners) {
    const auto paired =
        std::count_if(partners.cbegin(), partners.cend(), [](int partner) { return partner >= 0; });
    // Both lines of a pair are counted as paired, so half of them come off: five lines with one
    // pair give 5 - 2 / 2 = 4 rows.
    return int(partners.size() - size_t(paired) / 2);
}

SplitRow::Reader::Reader(const DiffHunk& hunk, const std::vector<int>& partners)
    : m_hunk(&hunk), m_partners(&partners) {}

int SplitRow::Reader::read(QList<SplitRow>& rows, int limit) {
    const QList<DiffLine>& lines = m_hunk->lines;
    // Summed in 64 bits, since the largest int as limit would overflow once m_next is above zero.
    const int end = int(std::min<qint64>(lines.size(), qint64(m_next) + limit));
    const int start = m_next;
    auto side = [&](int index) { return std::optional<Side>(Side{index, lines[index]}); };
    for (; m_next < end; ++m_next) {
        const int partner = (*m_partners)[size_t(m_next)];
        switch (lines[m_next].kind) {
        case DiffLine::Kind::context:
            // Ids come from the list's size, so successive reads must append to the same list for
            // the ids to run on.
            rows.append(SplitRow{int(rows.size()), side(m_next), side(m_next)});
            break;
        case DiffLine::Kind::removed:
            // The row of a removed line holds the added line that replaced it, if any.
            rows.append(
                SplitRow{int(rows.size()), side(m_next), partner >= 0 ? side(partner) : std::nullopt});
            break;
        case DiffLine::Kind::added:
            // A paired added line stands in its removed line's row, made already.
            if (partner < 0) rows.append(SplitRow{int(rows.size()), std::nullopt, side(m_next)});
            break;
        }
    }
    return m_next - start;
}

} // namespace corvask
