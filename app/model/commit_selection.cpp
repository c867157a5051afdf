/*
 * Answers for a selection in either of its two forms, trying the single commit first and otherwise
 * reading the range.
 */
#include "app/model/commit_selection.h"

namespace corvask {

QString CommitSelection::title() const {
    if (const Commit* single = commit()) return single->shortHash();
    const qsizetype count = asRange()->commits.size();
    return count == 1 ? QStringLiteral("1 commit") : QString::number(count) + QStringLiteral(" commits");
}

CommitSpan CommitSelection::span() const {
    if (const Commit* single = commit())
        return CommitSpan::fromCommit(single->hash, single->parents.size() > 1);
    return CommitSpan::fromStart(asRange()->older.hash, asRange()->newer.hash);
}

size_t qHash(const CommitSelection& selection, size_t seed) {
    // The leading 0 or 1 keeps the two forms apart, and the fields hashed are those that equality
    // compares.
    if (const Commit* single = selection.commit()) return qHashMulti(seed, 0, *single);
    const CommitSelection::Range& range = *selection.asRange();
    return qHashMulti(seed, 1, range.older, range.newer,
                      qHashRange(range.commits.begin(), range.commits.end()));
}

} // namespace corvask
