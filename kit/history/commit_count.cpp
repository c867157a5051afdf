/*
 * Asks git about a repository and turns each failure, thrown or unreadable, into an absent or
 * empty answer, so callers have no exceptions to handle.
 */
#include "kit/history/commit_count.h"

#include "kit/git/git_arguments.h"
#include "kit/git/repository.h"

namespace corvask {

std::optional<int> countCommits(const Repository& repository, const QString& range) {
    try {
        bool counted = false;
        const int count = repository.git
                              .run({QStringLiteral("rev-list"), QStringLiteral("--count"),
                                    GitArguments::endOfOptions(), range})
                              .trimmed()
                              .toInt(&counted);
        // Output that is not a number leaves `counted` false and ends in the absent result, just
        // as an exception does, so zero always means an empty range.
        if (counted) return count;
    } catch (...) {
    }
    return std::nullopt;
}

QStringList autostashPaths(const Repository& repository) {
    try {
        return repository.changedTrackedPaths();
    } catch (...) {
        return {};
    }
}

} // namespace corvask
