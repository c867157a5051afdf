#include "app/views/review/split_row.h"

namespace corvask {

QList<SplitRow> SplitRow::rows(const DiffHunk& hunk) {
    QList<SplitRow> rows;
    QList<Side> removed;
    QList<Side> added;
    auto append = [&](std::optional<Side> left, std::optional<Side> right) {
        rows.append(SplitRow{int(rows.size()), std::move(left), std::move(right)});
    };
    auto closeRun = [&] {
        for (qsizetype k = 0; k < std::max(removed.size(), added.size()); ++k)
            append(k < removed.size() ? std::optional(removed[k]) : std::nullopt,
                   k < added.size() ? std::optional(added[k]) : std::nullopt);
        removed.clear();
        added.clear();
    };
    for (int i = 0; i < hunk.lines.size(); ++i) {
        const DiffLine& line = hunk.lines[i];
        switch (line.kind) {
        case DiffLine::Kind::added:
            added.append({i, line});
            break;
        case DiffLine::Kind::removed:
            if (!added.isEmpty()) closeRun();
            removed.append({i, line});
            break;
        case DiffLine::Kind::context:
            closeRun();
            append(Side{i, line}, Side{i, line});
            break;
        }
    }
    closeRun();
    return rows;
}

} // namespace corvask
