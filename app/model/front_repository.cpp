#include "app/model/front_repository.h"

namespace corvask {

FrontRepository& FrontRepository::shared() {
    static FrontRepository* front = new FrontRepository;
    return *front;
}

void FrontRepository::setModel(RepositoryModel* model) {
    if (m_model == model) return;
    m_model = model;
    Q_EMIT modelChanged(model);
}

} // namespace corvask
