#include "app/model/repository_model_state.h"

#include "app/model/branch_state.h"
#include "app/model/review_state.h"

namespace corvask {

QCoro::Task<> RepositoryModel::setScope(DiffScope scope) {
    const bool changesScope = d->reviewState->scope() != scope;
    d->reviewState->editedRecord().scopes.insert(d->worktreeState->selectedPath(), scope);
    saveRecord();
    assignRoundView(RoundView::all());
    // The changes on show belong to the last scope until the refresh below has read them again.
    if (changesScope) d->worktreeState->setChangesAreCurrent(false);
    d->reviewState->setSelection({});
    setNotice(std::nullopt);
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

} // namespace corvask
