#include "app/views/review/split_row.h"

#include <algorithm>
#include <limits>

namespace corvask {

QList<SplitRow> SplitRow::rows(const DiffHunk& hunk) {
    QList<SplitRow> rows;
    rows.reserve(count(hunk));
    Reader reader(hunk);
    reader.read(rows, std::numeric_limits<int>::max());
    return rows;
}

int SplitRow::count(const DiffHunk& hunk) {
    int rows = 0;
    int removed = 0;
    int added = 0;
    for (const DiffLine& line : hunk.lines) {
        switch (line.kind) {
        case DiffLine::Kind::removed:
            if (added > 0) {
                rows += std::max(removed, added);
                removed = added = 0;
            }
            ++removed;
            break;
        case DiffLine::Kind::added:
            ++added;
            break;
        case DiffLine::Kind::context:
            rows += std::max(removed, added) + 1;
            removed = added = 0;
            break;
        }
    }
    return rows + std::max(removed, added);
}

SplitRow::Reader::Reader(const DiffHunk& hunk) : m_hunk(&hunk) {}

bool SplitRow::Reader::atEnd() const {
    return m_next >= m_hunk->lines.size() && m_emitted >= std::max(m_removedCount, m_addedCount);
}

int SplitRow::Reader::read(QList<SplitRow>& rows, int limit) {
    const QList<DiffLine>& lines = m_hunk->lines;
    const int count = int(lines.size());
    int linesRead = 0;
    auto side = [&](int index) { return std::optional<Side>(Side{index, lines[index]}); };
    for (int made = 0; made < limit;) {
        if (m_emitted < std::max(m_removedCount, m_addedCount)) {
            const int k = m_emitted++;
            rows.append(SplitRow{int(rows.size()),
                                 k < m_removedCount ? side(m_removedStart + k) : std::nullopt,
                                 k < m_addedCount ? side(m_addedStart + k) : std::nullopt});
            linesRead += int(k < m_removedCount) + int(k < m_addedCount);
            ++made;
            continue;
        }
        m_removedCount = m_addedCount = m_emitted = 0;
        if (m_next >= count) break;
        if (lines[m_next].kind == DiffLine::Kind::context) {
            rows.append(SplitRow{int(rows.size()), side(m_next), side(m_next)});
            ++m_next;
            ++linesRead;
            ++made;
            continue;
        }
        // A run of changes is only looked over here; its rows are made as they are asked for.
        m_removedStart = m_next;
        while (m_next < count && lines[m_next].kind == DiffLine::Kind::removed)
            ++m_next;
        m_removedCount = m_next - m_removedStart;
        m_addedStart = m_next;
        while (m_next < count && lines[m_next].kind == DiffLine::Kind::added)
            ++m_next;
        m_addedCount = m_next - m_addedStart;
    }
    return linesRead;
}

} // namespace corvask
