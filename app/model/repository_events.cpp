/*
 * Runs a pull and announces its outcome through one process-wide object.
 */
#include "app/model/repository_events.h"

#include "app/model/repository_model.h"

namespace corvask {

RepositoryEvents& RepositoryEvents::shared() {
    static RepositoryEvents events;
    return events;
}

QCoro::Task<> RepositoryEvents::runPull(QPointer<RepositoryModel> model) {
    if (!model) co_return;
    QCoro::Task<std::optional<QString>> pulling = model->pull();
    const std::optional<QString> failure = co_await pulling;
    // The model can be destroyed during the wait, so its pointer is checked again.
    if (model) Q_EMIT shared().pullEnded(model.data(), failure);
}

} // namespace corvask
