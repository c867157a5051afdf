/*
 * Binds a set of commit actions to one repository model. Each action keeps a guarded pointer and
 * tests it when called, so the set may outlive the model, and it looks up the operations object
 * only at that moment.
 */
#include "app/views/common/commit_actions.h"

#include "app/model/history_operations.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace corvask {

CommitActions CommitActions::of(RepositoryState* model) {
    const RepositoryPointer owner(model);
    CommitActions actions;
    actions.reviewSinceCommit = [owner](const Commit& commit) {
        // The task begins with the call and carries on after this local is gone, so its end is not
        // seen here.
        if (owner) QCoro::Task<> reviewing = ReviewOperations::of(*owner).reviewSinceCommit(commit);
    };
    actions.checkOutCommit = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> checkingOut = HistoryOperations::of(*owner).checkOutCommit(commit);
    };
    actions.copyCommitID = [owner](const Commit& commit) {
        if (owner) HistoryOperations::of(*owner).copyCommitID(commit);
    };
    actions.openCommitPage = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> opening = HistoryOperations::of(*owner).openCommitPage(commit);
    };
    actions.savePatch = [owner](const CommitSelection& selection) {
        if (owner) QCoro::Task<> saving = HistoryOperations::of(*owner).savePatch(selection);
    };
    actions.startBisect = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> starting = HistoryOperations::of(*owner).startBisect(commit);
    };
    return actions;
}

void CommitActions::copy(const Commit& commit) const {
    // An empty std::function would throw when called. A set built without of therefore copies the
    // hash directly.
    if (copyCommitID) return copyCommitID(commit);
    QGuiApplication::clipboard()->setText(commit.hash);
}

} // namespace corvask
