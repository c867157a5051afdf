/*
 * Forwards each call to an owned model, which must exist for all but `get` and `reset`; after a
 * reset or a move away, `get` gives null.
 */
#include "support/view_model.h"

#include "app/model/repository_model.h"

#include <QUrl>

namespace corvask::testing {

ViewModel::ViewModel() = default;

ViewModel::ViewModel(const QString& root, WatcherFactory watchers, SessionAccessFactory sessions)
    : m_model(std::make_unique<RepositoryModel>(QUrl::fromLocalFile(root), std::move(watchers),
                                                std::move(sessions))) {}

// The moves and the destructor are defined here because the header only declares the model's
// class, and deleting it through the unique pointer needs the full type.
ViewModel::ViewModel(ViewModel&&) noexcept = default;
ViewModel& ViewModel::operator=(ViewModel&&) noexcept = default;
ViewModel::~ViewModel() = default;

QCoro::Task<> ViewModel::start() {
    return m_model->start();
}

QCoro::Task<> ViewModel::refresh() {
    return m_model->refresh();
}

void ViewModel::setSessions(std::unique_ptr<SessionAccess> sessions) {
    m_model->setSessions(std::move(sessions));
}

SessionAccess* ViewModel::sessions() const {
    return m_model->sessions();
}

RepositoryState* ViewModel::get() const {
    return m_model.get();
}

void ViewModel::reset() {
    m_model.reset();
}

} // namespace corvask::testing
