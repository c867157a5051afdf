#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace corvask {

// The commits an operation or a patch export acts on.
struct CommitSpan {
    QString start;         // the revision just before the first commit
    QString end;           // the last commit
    QStringList revisions; // the revision arguments handed to git
    bool isMerge = false;  // the one commit is a merge, its first parent the mainline

    static CommitSpan fromCommit(const QString& hash, bool isMerge);
    // The commits after `start` up to `end`.
    static CommitSpan fromStart(const QString& start, const QString& end);

    friend bool operator==(const CommitSpan&, const CommitSpan&) = default;
};

inline size_t qHash(const CommitSpan& span, size_t seed = 0) {
    return qHashMulti(seed, span.start, span.end, span.revisions, span.isMerge);
}

} // namespace corvask
