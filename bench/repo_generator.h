#pragma once

#include "bench/bench.h"

#include <QString>

namespace corvask::bench {

// The shape of a generated repository; every field takes part in its cache key.
struct RepoShape {
    int commits = 100; // on main, oldest first
    int files = 100;   // files in the tree
    int linesPerFile = 50;
    int filesPerCommit = 3;    // files that each later commit changes
    int mergeEvery = 0;        // a merge of a one-commit side branch every N commits (0: none)
    int branches = 0;          // branches branch-N on commits spread over the history
    int tags = 0;              // lightweight tags tag-N likewise
    bool checkout = true;      // fill the work tree with main's files
    int changedLineStride = 0; // every Nth line also names the version, for large diffs (0: one line)
    int lanes = 1;             // commit n grows lane n % lanes: main, or one of the parallel branches lane-K
    bool tracking = false;     // each branch-N tracks origin/branch-N, which sits a few commits behind it

    QString key() const;

    // Commits on four parallel lanes with no files, merged every hundred: a long history whose cost is
    // all in the log and its graph.
    static RepoShape laneHistory(int commits);
};

// A repository of that shape made with git fast-import, kept under the context's folder and
// reused while it exists. Returns its path.
QString generatedRepository(const Context& context, const RepoShape& shape);

// One long file whose lines were last changed by many different commits, for the blame benchmarks;
// the file is src/dir0/file0.txt.
RepoShape longFileHistory(const Context& context);

// The text of file `file` at `version`: `lines` lines, one of which (and every `stride`th, when
// given) names the version.
QByteArray generatedFileText(int file, int version, int lines, int stride = 0);

} // namespace corvask::bench
