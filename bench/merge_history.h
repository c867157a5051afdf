#pragma once

#include "bench/bench.h"

#include <QString>

namespace corvask::bench {

// The shape of a generated history that grows as a busy project's does: topic branches of a few
// commits each are worked on side by side and merged into main, and some are left unmerged, forked
// from older commits, behind the remote refs. Every field takes part in the cache key.
struct MergeHistoryShape {
    int commits = 1000;      // all commits, merges included
    int mergeEvery = 5;      // one commit in this many merges a finished topic into main
    int topics = 30;         // topics worked on at once
    int branches = 10;       // local branches, half of them tracking a remote ref
    int tags = 10;           // half lightweight, half annotated, on main
    int remoteRefs = 30;     // origin/..., two thirds of them at unmerged topics
    bool wideRemotes = true; // unmerged topics fork from commits far back, so their lines run long

    QString key() const;
    // The history the log and branch benchmarks share: 80,000 commits, a fifth of them merges, 1,000
    // branches and tags, 3,000 remote refs.
    static MergeHistoryShape busyProject(const Context& context);
};

// A bare repository of that shape made with git fast-import, kept under the context's folder and
// reused while it exists. Returns its path.
QString generatedMergeHistory(const Context& context, const MergeHistoryShape& shape);

} // namespace corvask::bench
