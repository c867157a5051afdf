#pragma once

#include "kit/history/commit.h"

#include <QHashFunctions>
#include <QList>
#include <QStringList>
#include <optional>

namespace corvask {

// What merging a branch into HEAD would bring.
struct MergePreview {
    // The newest of the commits that HEAD lacks, in git's log order; at most incomingLimit of them.
    QList<Commit> incoming;
    // All commits that HEAD lacks, counted without a limit.
    int incomingCount = 0;
    // Paths the branch changed since its merge base with HEAD; every path of the branch when the
    // two histories share no commit.
    QStringList files;
    // HEAD is an ancestor of the branch.
    bool fastForward = false;
    // Paths that would conflict: empty when none is expected, absent when git gave no answer.
    std::optional<QStringList> conflicts;

    static constexpr int incomingLimit = 1000;

    friend bool operator==(const MergePreview&, const MergePreview&) = default;
};

size_t qHash(const MergePreview& preview, size_t seed = 0);

} // namespace corvask
