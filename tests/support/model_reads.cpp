/*
 * Gives tests short access to the state objects of a repository model, most of them reached
 * through a static of(). LoadCounter instead listens to a signal and adds up.
 */
#include "support/model_reads.h"

#include "app/model/changes_state.h"
#include "app/model/repository_state.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/file_changes.h"

namespace corvask::testing {

LoadCounter::LoadCounter(RepositoryState& model) {
    const ChangesState& changes = ChangesState::of(model);
    // The lambda holds this counter's address, so the counter must stay in place while the model
    // can still signal.
    QObject::connect(&changes, &ChangesState::isLoadingChanged, [this, &changes] {
        // The signal also comes when a load ends, which must not count.
        if (changes.isLoading()) ++count;
    });
}

bool isRefreshing(const RepositoryState& model) {
    return model.refreshLoop().has_value();
}

bool isReviewing(const RepositoryState& model) {
    return ReviewState::of(model).isReviewing();
}

void setReviewing(RepositoryState& model, bool reviewing) {
    ReviewState::of(model).setIsReviewing(reviewing);
}

QString selectedWorktree(const RepositoryState& model) {
    return WorktreeState::of(model).selectedPath();
}

FileChanges changedFile(const RepositoryState& model, const QString& path) {
    for (const FileChanges& file : ChangesState::of(model).changes())
        if (file.path() == path) return file;
    // Ends the process, so no return value is needed after it.
    qFatal("no changed file %s", qPrintable(path));
}

} // namespace corvask::testing
