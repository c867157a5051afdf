#pragma once

#include "kit/sessions/agent_state.h"
#include "kit/sessions/readiness.h"
#include "kit/sessions/session_kind.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace corvask {

// What the repository model asks of the repository's terminal sessions: which sessions there are,
// which one takes requests for a worktree, and typing into one. The session store answers it for the
// program; tests script it. Main thread only.
class SessionAccess {
  public:
    using Kind = SessionKind;
    using Readiness = corvask::Readiness;

    // One agent or shell session, owned by the store.
    class Session {
      public:
        virtual ~Session() = default;
        virtual QUuid id() const = 0;
        virtual Kind kind() const = 0;
        // Absent for a session shared by all worktrees.
        virtual std::optional<QString> worktree() const = 0;
        virtual bool isRunning() const = 0;
        // A Claude Code conversation runs inside this shell session.
        virtual bool hostsClaude() const = 0;
        virtual AgentState state() const = 0;
        virtual Readiness readiness() const = 0;
        virtual void start(bool resume) = 0;
        // Types the cleaned text as one bracketed paste without Return and returns true, or holds it
        // as the pending request and returns false.
        virtual bool send(const QString& text, bool force) = 0;
        // The same unforced, decided and answered by one reading of the readiness: ready when the
        // text was typed, else what holds it.
        virtual Readiness offer(const QString& text) = 0;
        // The text selected in the session's terminal; absent when nothing is selected.
        virtual std::optional<QString> selectedText() const = 0;
        // The notes go with the session's held request when it holds the text, so that dropping the
        // request returns them to Open; nothing happens otherwise.
        virtual void carryNotes(const QString& text, const QList<QUuid>& notes) {}
    };

    virtual ~SessionAccess() = default;

    // All sessions of the repository, in the store's order.
    virtual QList<Session*> sessions() const = 0;
    // The sessions of the worktree and the shared ones, in the store's order.
    virtual QList<Session*> worktreeSessions(const QString& worktree) const = 0;
    // The session that receives requests for the worktree, leaving one out; none when there is none.
    virtual Session* agentSession(const QString& worktree, const Session* leavingOut) const = 0;
    // The session shown for the worktree; none when there is none.
    virtual Session* activeSession(const QString& worktree) const = 0;
    // A new session in a new tab (absent worktree: shared), selected for its worktree, started when
    // asked, and saved.
    virtual Session* open(Kind kind, const std::optional<QString>& worktree, bool start) = 0;
    // Makes the session the one shown for the worktree, without saving.
    virtual void select(const QString& worktree, QUuid session) = 0;
    // Stops the worktree's own sessions and forgets them; shared ones stay.
    virtual void dropWorktree(const QString& worktree) = 0;

    // Set by the model: called when a session's agent finished, with the session's worktree (absent
    // for a shared session).
    std::function<void(std::optional<QString>)> onAgentFinished;
    // Set by the model: called with the notes of a held request that the user dropped.
    std::function<void(QList<QUuid>)> onRequestDropped;

    // "Claude Code", "Codex", "Shell".
    static QString title(Kind kind);
    // A Claude Code or Codex session, or a running shell with Claude Code in it.
    static bool takesRequests(const Session& session);
};

// Makes the sessions of the repository at the root. The program passes the session store's; a model
// made without one has no sessions.
using SessionAccessFactory = std::function<std::unique_ptr<SessionAccess>(const QString& root)>;

} // namespace corvask
