#include "app/model/changed_names_ahead.h"

#include "app/model/git_pool.h"
#include "kit/git/repository.h"

#include <QtConcurrent/QtConcurrentRun>

namespace corvask {

ChangedNamesAhead ChangedNamesAhead::start(const QString& worktree,
                                           std::shared_ptr<UntrackedReads> untrackedReads) {
    Repository repository(worktree);
    // The names' keys are kept for the first load's sort of the same paths.
    repository.untrackedReads = untrackedReads;
    return {repository.directory(), std::move(untrackedReads),
            QtConcurrent::run(&gitPool(), [repository] { return repository.changedNames(); })};
}

} // namespace corvask
