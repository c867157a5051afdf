#pragma once

#include "kit/git/diff_line.h"

#include <QList>

namespace corvask {

// One hunk; the counts are as read from its header and never checked against the lines.
struct DiffHunk {
    int oldStart = 0;
    int oldCount = 0;
    int newStart = 0;
    int newCount = 0;
    QString section; // the text after the closing "@@" and one space
    QList<DiffLine> lines;

    // "@@ -oldStart,oldCount +newStart,newCount @@", then a space and the section when there is one.
    QString header() const;

    friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

size_t qHash(const DiffHunk& hunk, size_t seed = 0);

} // namespace corvask
