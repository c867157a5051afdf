#include "app/views/common/commit_actions.h"

#include "app/model/repository_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace corvask {

CommitActions CommitActions::of(RepositoryModel* model) {
    const QPointer<RepositoryModel> owner(model);
    CommitActions actions;
    actions.reviewSinceCommit = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> reviewing = owner->reviewSinceCommit(commit);
    };
    actions.checkOutCommit = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> checkingOut = owner->checkOutCommit(commit);
    };
    actions.copyCommitID = [owner](const Commit& commit) {
        if (owner) owner->copyCommitID(commit);
    };
    actions.openCommitPage = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> opening = owner->openCommitPage(commit);
    };
    actions.savePatch = [owner](const CommitSelection& selection) {
        if (owner) QCoro::Task<> saving = owner->savePatch(selection);
    };
    actions.startBisect = [owner](const Commit& commit) {
        if (owner) QCoro::Task<> starting = owner->startBisect(commit);
    };
    return actions;
}

void CommitActions::copy(const Commit& commit) const {
    if (copyCommitID) return copyCommitID(commit);
    QGuiApplication::clipboard()->setText(commit.hash);
}

} // namespace corvask
