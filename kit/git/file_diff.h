#pragma once

#include "kit/git/diff_hunk.h"

namespace corvask {

// The diff of one file, as git printed it. Identified by its new path where lists need an identity.
struct FileDiff {
    enum class Status : quint8 { modified, added, deleted, renamed, copied };

    QString oldPath; // relative to the repository root, without the "a/" and "b/" prefixes
    QString newPath; // an added or deleted file has the same path in both
    Status status = Status::modified;
    bool isBinary = false;          // no hunks
    bool isConflicted = false;      // a combined diff of an unmerged path; no hunks
    std::optional<QString> oldMode; // exactly as git printed it, such as "100644"
    std::optional<QString> newMode;
    QList<DiffHunk> hunks;

    int additions() const;
    int deletions() const;
    int lineCount() const;

    // The hunks under "---" and "+++" name lines, for copying; paths unquoted, no mode lines.
    QString patch() const;

    // The status's name, such as "renamed".
    static QString statusName(Status status);

    friend bool operator==(const FileDiff&, const FileDiff&) = default;
};

size_t qHash(const FileDiff& diff, size_t seed = 0);

} // namespace corvask
