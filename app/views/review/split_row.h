#pragma once

#include "kit/git/diff_hunk.h"

#include <QList>
#include <optional>
#include <vector>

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
    // How many rows a hunk makes, from its lines' partners (`InlineChange::partners`): a row for each
    // line, less one for each pair. A list of a huge hunk's rows is sized once instead of growing,
    // which would move every row made so far.
    static int count(const std::vector<int>& partners);

    // Makes a hunk's rows a few lines at a time, so a hunk of a million lines never holds its caller
    // long: each line stands in the row its partner (`InlineChange::partners`) decides, so no run of
    // changes is looked over ahead. The hunk and the partners must outlive the reader.
    class Reader {
      public:
        Reader(const DiffHunk& hunk, const std::vector<int>& partners);
        bool atEnd() const { return m_next >= m_hunk->lines.size(); }
        // Looks over up to `limit` more lines and appends their rows; returns how many lines it looked
        // over.
        int read(QList<SplitRow>& rows, int limit);

      private:
        const DiffHunk* m_hunk;
        const std::vector<int>* m_partners;
        int m_next = 0; // the first line not yet looked over
    };

    friend bool operator==(const SplitRow&, const SplitRow&) = default;
};

} // namespace corvask
