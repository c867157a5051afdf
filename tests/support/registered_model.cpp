/*
 * Forwards calls to the model it points at; turning that pointer into a RepositoryState* needs the
 * full RepositoryModel type included here.
 */
#include "support/registered_model.h"

#include "app/model/repository_model.h"

namespace corvask::testing {

QCoro::Task<> RegisteredModel::start() const {
    return m_model->start();
}

QCoro::Task<> RegisteredModel::refresh() const {
    return m_model->refresh();
}

RepositoryState* RegisteredModel::operator->() const {
    return m_model;
}

} // namespace corvask::testing
