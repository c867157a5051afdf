#pragma once

#include "app/model/commit_selection.h"
#include "kit/history/commit.h"

#include <functional>

namespace corvask {

// The repository-model operations the commit detail and the comparison start. The window hands the
// model's operations in; an action left empty does nothing, except copying, which then puts the full
// hash on the clipboard itself.
struct CommitActions {
    std::function<void(const Commit&)> reviewSinceCommit;
    std::function<void(const Commit&)> checkOutCommit;
    std::function<void(const Commit&)> copyCommitID;
    std::function<void(const CommitSelection&)> savePatch;

    void copy(const Commit& commit) const;
};

} // namespace corvask
