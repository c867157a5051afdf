#pragma once

#include "kit/history/changed_file.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace corvask {

// What a revert or cherry-pick would change and where it would conflict.
struct CommitOperationPreview {
    QList<ChangedFile> files;             // in git's order
    std::optional<QStringList> conflicts; // empty: a clean application; absent: git gave no prediction

    friend bool operator==(const CommitOperationPreview&, const CommitOperationPreview&) = default;
};

inline size_t qHash(const CommitOperationPreview& preview, size_t seed = 0) {
    return qHashMulti(seed, preview.files, preview.conflicts.value_or(QStringList()),
                      preview.conflicts.has_value());
}

} // namespace corvask
