#pragma once

#include <QString>

namespace corvask {
class FileChanges;
class RepositoryState;
} // namespace corvask

namespace corvask::testing {

// Counts the loads a model begins, by its isLoading turning true.
class LoadCounter {
  public:
    explicit LoadCounter(RepositoryState& model);
    int count = 0;
};

// Whether the model runs a refresh loop, which a test waits out before it looks or lets the model go.
bool isRefreshing(const RepositoryState& model);

// Whether the model's windows show the review, and opening or closing it as the review's own toggle
// does.
bool isReviewing(const RepositoryState& model);
void setReviewing(RepositoryState& model, bool reviewing);

// The worktree the model shows, by its path.
QString selectedWorktree(const RepositoryState& model);

// The model's changed file at the path; a test that asks for a missing one stops.
FileChanges changedFile(const RepositoryState& model, const QString& path);

} // namespace corvask::testing
