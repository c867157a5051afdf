#pragma once

#include <QCoroTask>

namespace corvask {
class RepositoryModel;
class RepositoryState;
} // namespace corvask

namespace corvask::testing {

// A model the registry made, held as the tests of views hold theirs: `model->` and `*model` give its
// state, and it passes as the model itself to the shell's objects that take one.
class RegisteredModel {
  public:
    // From the registry's answer, as a test takes it.
    RegisteredModel(RepositoryModel* model) : m_model(model) {}

    QCoro::Task<> start() const;
    QCoro::Task<> refresh() const;

    RepositoryState* operator->() const;
    RepositoryState& operator*() const { return *operator->(); }
    operator RepositoryModel*() const { return m_model; }

  private:
    RepositoryModel* m_model;
};

} // namespace corvask::testing
