#include "app/model/repository_model.h"

#include "app/model/assign_changed.h"
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
namespace corvask {

void RepositoryModel::assignRoundView(const RoundView& value) {
    // The changes on show were read for the last view until a load reads them again.
    if (m_reviewState->setRoundView(value)) m_changesState->setChangesAreCurrent(false);
}

bool RepositoryModel::refreshRequested() const {
    return m_refreshRequested;
}

void RepositoryModel::setRefreshRequested(bool value) {
    assignChanged(this, m_refreshRequested, value, &RepositoryModel::refreshRequestedChanged);
}

} // namespace corvask
