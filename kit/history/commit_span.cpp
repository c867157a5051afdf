/*
 * Builds spans by joining strings, without asking git whether the revisions exist.
 */
#include "kit/history/commit_span.h"

namespace corvask {

CommitSpan CommitSpan::fromCommit(const QString& hash, bool isMerge) {
    // For a merge, "^1" picks the first parent as the start.
    return {hash + QStringLiteral("^1"), hash, {hash}, isMerge};
}

CommitSpan CommitSpan::fromStart(const QString& start, const QString& end) {
    return {start, end, {start + QStringLiteral("..") + end}, false};
}

} // namespace corvask
