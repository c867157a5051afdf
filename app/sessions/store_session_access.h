#pragma once

#include "app/model/session_access.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace corvask {

class SessionStore;
class TerminalSession;

// The repository model's view of its sessions, over the real session store, which it owns: each
// terminal session seen through the model's small interface, made once per session and kept while
// the store has it.
class StoreSessionAccess : public SessionAccess {
  public:
    // Restores the root's saved sessions into a store of its own.
    explicit StoreSessionAccess(const QString& root);
    ~StoreSessionAccess() override;

    // The factory the program gives the repository models.
    static SessionAccessFactory factory();

    SessionStore& store() const { return *m_store; }

    QList<Session*> sessions() const override;
    QList<Session*> worktreeSessions(const QString& worktree) const override;
    Session* agentSession(const QString& worktree, const Session* leavingOut) const override;
    Session* activeSession(const QString& worktree) const override;
    Session* open(Kind kind, const std::optional<QString>& worktree, bool start) override;
    void select(const QString& worktree, QUuid session) override;
    void dropWorktree(const QString& worktree) override;

  private:
    class Entry;
    Session* wrap(const std::shared_ptr<TerminalSession>& session) const;

    // Before the entries that view its sessions.
    std::unique_ptr<SessionStore> m_store;
    mutable QHash<QUuid, std::shared_ptr<Entry>> m_entries;
};

} // namespace corvask
