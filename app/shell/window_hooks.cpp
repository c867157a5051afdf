#include "app/shell/window_hooks.h"

#include "app/model/repository_model.h"
#include "kit/review/review_record.h"

namespace corvask {

WindowHooks& WindowHooks::shared() {
    static WindowHooks hooks;
    return hooks;
}

WindowHooks::WindowHooks() {
    toggleTerminal = [this](RepositoryModel* model) {
        if (model->hidesTerminal()) {
            model->setHidesTerminal(false);
            return;
        }
        if (!model->isReviewing()) {
            model->setIsReviewing(true);
            if (openReview) openReview(model);
        }
        model->setHidesTerminal(true);
    };
    showHistory = [](RepositoryModel* model) {
        model->setIsReviewing(true);
        model->setShowsHistory(true);
        model->loadHistory();
    };
    worktreeNoteCount = [](RepositoryModel* model, const QString& worktree) {
        qsizetype count = 0;
        for (const ReviewNote& note : model->record().notes)
            if (note.worktree == worktree) ++count;
        return count;
    };
}

bool WindowHooks::hasDiverged(const Repository::Tracking& tracking) {
    return tracking.upstream.has_value() && tracking.ahead > 0 && tracking.behind > 0;
}

} // namespace corvask
