#include "support/model_reads.h"

#include "app/model/repository_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/file_changes.h"

namespace corvask::testing {

LoadCounter::LoadCounter(RepositoryState& model) {
    QObject::connect(&model.worktreeState(), &WorktreeState::isLoadingChanged, &model, [this, &model] {
        if (model.worktreeState().isLoading()) ++count;
    });
}

FileChanges changedFile(const RepositoryState& model, const QString& path) {
    for (const FileChanges& file : model.worktreeState().changes())
        if (file.path() == path) return file;
    qFatal("no changed file %s", qPrintable(path));
}

} // namespace corvask::testing
