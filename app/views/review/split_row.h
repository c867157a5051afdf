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
    // How many rows the hunk makes, read from its lines' kinds alone: a list of a huge hunk's rows is
    // sized once instead of growing, which would move every row made so far.
    static int count(const DiffHunk& hunk);

    // Makes a hunk's rows a few at a time, so a hunk of a million lines never holds its caller
    // long. The hunk must outlive the reader.
    class Reader {
      public:
        explicit Reader(const DiffHunk& hunk);
        bool atEnd() const;
        // Appends up to `limit` more rows; returns how many of the hunk's lines they hold.
        int read(QList<SplitRow>& rows, int limit);

      private:
        const DiffHunk* m_hunk;
        int m_next = 0; // the first line not yet looked over
        // The run of changes being made into rows: its removed and added lines, and rows made.
        int m_removedStart = 0;
        int m_removedCount = 0;
        int m_addedStart = 0;
        int m_addedCount = 0;
        int m_emitted = 0;
    };

    friend bool operator==(const SplitRow&, const SplitRow&) = default;
};

} // namespace corvask
