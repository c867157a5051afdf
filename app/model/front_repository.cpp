/*
 * Holds the process-wide current model and signals each change of it.
 */
#include "app/model/front_repository.h"

#include "app/model/repository_model.h"

namespace corvask {

FrontRepository& FrontRepository::shared() {
    // Never deleted, so no static destructor ends it at exit.
    static FrontRepository* front = new FrontRepository;
    return *front;
}

RepositoryModel* FrontRepository::model() const {
    return m_model;
}

void FrontRepository::setModel(RepositoryModel* model) {
    if (m_model == model) return;
    m_model = model;
    Q_EMIT modelChanged(model);
}

} // namespace corvask
