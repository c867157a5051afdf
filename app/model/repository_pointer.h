#pragma once

#include <QObject>
#include <QPointer>

namespace corvask {

class RepositoryState;

// A pointer to a repository's state that empties when its model goes, as a QPointer does, for what
// holds one past a call without including the state's header.
class RepositoryPointer {
  public:
    RepositoryPointer() = default;
    RepositoryPointer(RepositoryState* state);

    RepositoryState* data() const;
    operator RepositoryState*() const { return data(); }
    RepositoryState& operator*() const { return *data(); }
    RepositoryState* operator->() const { return data(); }

  private:
    QPointer<QObject> m_state;
};

} // namespace corvask
