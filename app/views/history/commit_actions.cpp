/*
 * Builds a set of commit callbacks bound to one repository model. Each callback holds the model
 * through its own QPointer copy, so one that outlives the model finds null and returns instead of
 * touching a destroyed object.
 */
#include "app/views/history/commit_actions.h"

#include "app/model/repository_model.h"

#include <QPointer>

namespace corvask {

CommitActions CommitActions::of(RepositoryModel* model) {
    const QPointer<RepositoryModel> owner(model);
    CommitActions actions;
    actions.reviewSinceCommit = [owner](const Commit&) {
        if (!owner) return;
    };
    actions.copyCommitID = [owner](const Commit&) {
        if (!owner) return;
    };
    actions.openCommitPage = [owner](const Commit&) {
        if (!owner) return;
    };
    actions.savePatch = [owner](const CommitSelection&) {
        if (!owner) return;
    };
    actions.startBisect = [owner](const Commit&) {
        if (!owner) return;
    };
    return actions;
}

} // namespace corvask
