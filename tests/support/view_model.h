#pragma once

#include "app/model/session_access.h"
#include "app/model/watcher_factory.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace corvask {
class RepositoryModel;
class RepositoryState;
} // namespace corvask

namespace corvask::testing {

// A repository model for the tests of what reads one (views, sessions, the switcher): it owns the
// model and hands out its state, so such a test does not build against the model's own header. Holds
// like a pointer: `model->` and `*model` give the state, and an empty one holds none.
class ViewModel {
  public:
    ViewModel();
    ViewModel(const QString& root, WatcherFactory watchers, SessionAccessFactory sessions = {});
    ViewModel(ViewModel&&) noexcept;
    ViewModel& operator=(ViewModel&&) noexcept;
    ~ViewModel();

    // The model's own lifecycle: the first load, and a load asked for.
    QCoro::Task<> start();
    QCoro::Task<> refresh();
    // Installs the repository's sessions as the program would, and gives them.
    void setSessions(std::unique_ptr<SessionAccess> sessions);
    SessionAccess* sessions() const;

    RepositoryState* get() const;
    // The model itself, for the shell's objects that take one.
    RepositoryModel* model() const { return m_model.get(); }
    RepositoryState* operator->() const { return get(); }
    RepositoryState& operator*() const { return *get(); }
    explicit operator bool() const { return m_model != nullptr; }
    void reset();

  private:
    std::unique_ptr<RepositoryModel> m_model;
};

} // namespace corvask::testing
