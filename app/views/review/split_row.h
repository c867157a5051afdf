#pragma once

#include "kit/git/diff_hunk.h"

#include <QList>
#include <optional>

namespace corvask {

// One side-by-side row of a hunk: the old side (a context or removed line) and the new side (a
// context or added line), each with its index in the hunk's lines.
struct SplitRow {
    struct Side {
        int index = 0;
        DiffLine line;
        friend bool operator==(const Side&, const Side&) = default;
    };

    int id = 0; // the row's position in the hunk's rows
    std::optional<Side> left;
    std::optional<Side> right;

    // The hunk's rows: context lines stand on both sides; within a run of changes the k-th removed
    // line faces the k-th added line, and a removal after an addition starts a new run.
    static QList<SplitRow> rows(const DiffHunk& hunk);

    friend bool operator==(const SplitRow&, const SplitRow&) = default;
};

} // namespace corvask
