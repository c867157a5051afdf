/*
 * Collects the subject of each commit in list order, keeping duplicates; an empty list gives an
 * empty result.
 */
#include "support/commit_subjects.h"

namespace corvask::testing {

QStringList subjects(const QList<Commit>& commits) {
    QStringList result;
    for (const Commit& commit : commits)
        result << commit.subject;
    return result;
}

} // namespace corvask::testing
