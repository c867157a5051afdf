#pragma once

#include "app/model/commit_selection.h"
#include "kit/history/commit.h"

#include <functional>

namespace corvask {

class RepositoryState;

// The repository operations that the log's keys and the commit menu start for a commit. Each starts
// its operation on the repository model and returns at once; nothing waits for it.
struct CommitActions {
    std::function<void(const Commit&)> reviewSinceCommit;
    std::function<void(const Commit&)> checkOutCommit;
    std::function<void(const Commit&)> copyCommitID;
    std::function<void(const Commit&)> openCommitPage;
    std::function<void(const CommitSelection&)> savePatch;
    std::function<void(const Commit&)> startBisect;

    // The operations of the model; each does nothing once the model is gone.
    static CommitActions of(RepositoryState* model);
    // Copies the commit's id through the action, else puts the full hash on the clipboard.
    void copy(const Commit& commit) const;
};

} // namespace corvask
