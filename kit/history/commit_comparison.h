#pragma once

#include "kit/git/file_diff.h"
#include "kit/history/commit.h"

#include <QList>
#include <QString>
#include <optional>

namespace corvask {

// Two commits side by side: the tree difference and, when one lies on the other's history, the
// commits between them.
struct CommitComparison {
    QString from;
    QString to;
    // From the older of the two to the newer, newest first, at most the preview limit; absent when
    // neither is an ancestor of the other.
    std::optional<QList<Commit>> between;
    QList<FileDiff> diff; // from `from` to `to`

    friend bool operator==(const CommitComparison&, const CommitComparison&) = default;
};

} // namespace corvask
