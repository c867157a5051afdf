#include "app/model/repository_model_state.h"

#include "app/model/review_state.h"
namespace corvask {

DiffScope RepositoryState::scope() const {
    return d->record.scopes.value(d->selectedPath, DiffScope::uncommitted);
}

QCoro::Task<> RepositoryModel::setScope(DiffScope scope) {
    const bool changesScope = this->scope() != scope;
    d->record.scopes.insert(d->selectedPath, scope);
    saveRecord();
    assignRoundView(RoundView::all());
    // The changes on show belong to the last scope until the refresh below has read them again.
    if (changesScope) setChangesAreCurrent(false);
    d->reviewState->setSelection({});
    setNotice(std::nullopt);
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

std::optional<QString> RepositoryState::base() const {
    const auto chosen = d->record.bases.constFind(d->selectedPath);
    if (chosen != d->record.bases.cend()) return *chosen;
    return d->defaultBase;
}

qsizetype RepositoryState::conflictCount() const {
    return std::count_if(d->changes.cbegin(), d->changes.cend(),
                         [](const FileChanges& file) { return file.isConflicted(); });
}

} // namespace corvask
