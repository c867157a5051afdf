#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"

namespace corvask {

QCoro::Task<> RepositoryModel::setScope(DiffScope scope) {
    const bool changesScope = m_reviewState->scope() != scope;
    m_reviewState->editedRecord().scopes.insert(m_worktreeState->selectedPath(), scope);
    saveRecord();
    assignRoundView(RoundView::all());
    // The changes on show belong to the last scope until the refresh below has read them again.
    if (changesScope) m_changesState->setChangesAreCurrent(false);
    m_reviewState->setSelection({});
    setNotice(std::nullopt);
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

} // namespace corvask
