#include "app/views/common/commit_actions.h"

#include "app/model/history_operations.h"
#include "app/model/repository_state.h"
#include "app/model/review_operations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace corvask {

CommitActions CommitActions::of(RepositoryState* model) {
    const QPointer<RepositoryState> owner(model);
    CommitActions actions;
    actions.reviewSinceCommit = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> reviewing = owner->reviewOperations().reviewSinceCommit(commit);
    };
    actions.checkOutCommit = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> checkingOut = owner->historyOperations().checkOutCommit(commit);
    };
    actions.copyCommitID = [owner](const Commit& commit) {
        if (owner) owner->historyOperations().copyCommitID(commit);
    };
    actions.openCommitPage = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> opening = owner->historyOperations().openCommitPage(commit);
    };
    actions.savePatch = [owner](const CommitSelection& selection) {
        if (owner) QCoro::Task<> saving = owner->historyOperations().savePatch(selection);
    };
    actions.startBisect = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> starting = owner->historyOperations().startBisect(commit);
    };
    return actions;
}

void CommitActions::copy(const Commit& commit) const {
    if (copyCommitID) return copyCommitID(commit);
    QGuiApplication::clipboard()->setText(commit.hash);
}

} // namespace corvask
