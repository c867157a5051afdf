#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace corvask {

class RepositoryState;

// Whether an agent of the model's selected worktree is busy or waiting for the user, told again
// whenever that may have changed: another worktree, sessions come or go, a session's state moves.
class AgentAtWork : public QObject {
    Q_OBJECT

  public:
    explicit AgentAtWork(RepositoryState& model, QObject* parent = nullptr);

    bool value() const;

  Q_SIGNALS:
    void changed();

  private:
    void watchSessions();

    RepositoryState& m_model;
    QList<QMetaObject::Connection> m_sessionWatches;
};

} // namespace corvask
