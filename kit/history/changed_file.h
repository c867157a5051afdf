#pragma once

#include "kit/history/commit_operation.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One file of a revert or cherry-pick preview.
struct ChangedFile {
    QString path; // as git prints it
    int added = 0;
    int deleted = 0;

    // One line of `diff --numstat`: "added<TAB>deleted<TAB>path". A revert swaps the counts, as it
    // applies the diff backwards. A binary file ("-") counts 0. Absent without three fields.
    static std::optional<ChangedFile> fromNumstat(QStringView line, CommitOperation operation);

    friend bool operator==(const ChangedFile&, const ChangedFile&) = default;
};

inline size_t qHash(const ChangedFile& file, size_t seed = 0) {
    return qHashMulti(seed, file.path, file.added, file.deleted);
}

} // namespace corvask
