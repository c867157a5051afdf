#include "app/model/repository_model_state.h"

namespace corvask {

DiffScope RepositoryState::scope() const {
    return d->record.scopes.value(d->worktreeState->selectedPath(), DiffScope::uncommitted);
}

QCoro::Task<> RepositoryModel::setScope(DiffScope scope) {
    const bool changesScope = this->scope() != scope;
    d->record.scopes.insert(d->worktreeState->selectedPath(), scope);
    saveRecord();
    assignRoundView(RoundView::all());
    // The changes on show belong to the last scope until the refresh below has read them again.
    if (changesScope) d->worktreeState->setChangesAreCurrent(false);
    setSelection({});
    setNotice(std::nullopt);
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

std::optional<QString> RepositoryState::base() const {
    const auto chosen = d->record.bases.constFind(d->worktreeState->selectedPath());
    if (chosen != d->record.bases.cend()) return *chosen;
    return d->defaultBase;
}

} // namespace corvask
