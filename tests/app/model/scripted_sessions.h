/*
 * Lets a test script agent sessions through public fields and read back what the model started,
 * typed or left pending. ScriptedSession works out its answers from those fields, ScriptedSessions
 * owns such sessions and keeps one selected id per worktree, and StoreWithScriptedSessions joins
 * them to the real store's sessions. Sessions enter through add, directly or by way of open, and
 * the raw pointers handed out are good only while their entry stays in owned.
 */
#pragma once

#include "app/model/session_access.h"
#include "app/sessions/store_session_access.h"
#include "kit/review/agent_request.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <vector>

namespace corvask::testing {

// A session that behaves as request delivery does: typed only while running and ready (or forced),
// else held as the pending request. A new agent is busy until told otherwise.
class ScriptedSession : public SessionAccess::Session {
  public:
    using Kind = SessionAccess::Kind;
    using Readiness = SessionAccess::Readiness;

    ScriptedSession(Kind kind, std::optional<QString> worktree, QUuid id = QUuid::createUuid())
        : m_id(id), m_kind(kind), m_worktree(std::move(worktree)) {}

    QUuid id() const override { return m_id; }
    Kind kind() const override { return m_kind; }
    std::optional<QString> worktree() const override { return m_worktree; }
    bool isRunning() const override { return running; }
    bool hostsClaude() const override { return claudeInside; }
    // A shell counts as hosting an agent only while claudeInside is set. Without an agent, or
    // while stopped, the field is masked as unknown, so a leftover busy value cannot hold up a
    // plain shell.
    AgentState state() const override {
        const bool hostsAgent = m_kind != Kind::shell || claudeInside;
        return running && hostsAgent ? agentState : AgentState::unknown;
    }
    // The first obstacle found wins, so a stopped session reports notRunning even with unsent
    // input. Both idle and unknown pass the agent check, which is how a plain shell can be ready.
    Readiness readiness() const override {
        if (!running) return Readiness::notRunning;
        if (state() == AgentState::busy || state() == AgentState::waiting) return Readiness::agentBusy;
        if (!takesPastes) return Readiness::noPastes;
        return unsentInput ? Readiness::unsentInput : Readiness::ready;
    }
    // With startsRunning false the session is stopped afterwards and later sends are held. An
    // agent that did start is busy, so a test must change agentState before an unforced send is
    // typed.
    void start(bool resume) override {
        starts.append(resume);
        running = startsRunning;
        if (m_kind != Kind::shell) agentState = AgentState::busy;
    }
    // Force overrides a busy agent and unsent input, but not a stopped session or one that takes
    // no pastes. Typing a text discards whatever was pending without typing it.
    bool send(const QString& text, bool force) override {
        if (running && takesPastes && (force || readiness() == Readiness::ready)) {
            typed.append(AgentRequest::bracketedPaste(text));
            unsentInput = true;
            pending.reset();
            return true;
        }
        // Held texts are joined by a blank line, and repeating the last one adds nothing. Sending
        // a, b and b again leaves a and b; sending a once more appends it, since only the end is
        // compared.
        if (!pending)
            pending = text;
        else if (*pending != text && !pending->endsWith(QStringLiteral("\n\n") + text))
            pending = *pending + QStringLiteral("\n\n") + text;
        return false;
    }
    Readiness offer(const QString& text) override {
        // Must be read before send, which sets unsentInput and would change the answer.
        const Readiness found = readiness();
        send(text, found == Readiness::ready);
        return found;
    }
    std::optional<QString> selectedText() const override { return selection; }

    bool running = false;
    bool takesPastes = true;
    bool startsRunning = true;
    bool claudeInside = false;
    bool unsentInput = false;
    AgentState agentState = AgentState::unknown;
    std::optional<QString> selection;
    QStringList typed;
    std::optional<QString> pending;
    QList<bool> starts;

  private:
    QUuid m_id;
    Kind m_kind;
    std::optional<QString> m_worktree;
};

// A running agent session in its idle state.
inline std::unique_ptr<ScriptedSession> idleAgent(SessionAccess::Kind kind, std::optional<QString> worktree) {
    // The fields are set directly because start would add to starts and leave the agent busy. A
    // shell made here still reports unknown until claudeInside is set.
    auto session = std::make_unique<ScriptedSession>(kind, std::move(worktree));
    session->running = true;
    session->agentState = AgentState::idle;
    return session;
}

class ScriptedSessions : public SessionAccess {
  public:
    QList<Session*> sessions() const override {
        QList<Session*> list;
        for (const auto& session : owned)
            list.append(session.get());
        return list;
    }
    QList<Session*> worktreeSessions(const QString& worktree) const override {
        QList<Session*> list = sessions();
        // Sessions without a worktree stay in: given sessions in /a, in /b and in none, asking for
        // /a keeps the first and the last.
        list.removeIf(
            [&](const Session* session) { return session->worktree() && *session->worktree() != worktree; });
        return list;
    }
    // The selected session when it takes requests, else the worktree's first agent; the one left out
    // never.
    Session* agentSession(const QString& worktree, const Session* leavingOut) const override {
        QList<Session*> candidates = worktreeSessions(worktree);
        candidates.removeIf([&](const Session* session) {
            return !takesRequests(*session) || (leavingOut && session->id() == leavingOut->id());
        });
        // Without a stored selection, value gives a null id, which no randomly created id matches,
        // so the first candidate is taken.
        for (Session* session : candidates)
            if (session->id() == selected.value(worktree)) return session;
        return candidates.isEmpty() ? nullptr : candidates.first();
    }
    Session* activeSession(const QString& worktree) const override {
        for (Session* session : worktreeSessions(worktree))
            if (session->id() == selected.value(worktree)) return session;
        return nullptr;
    }
    Session* open(Kind kind, const std::optional<QString>& worktree, bool start) override {
        ScriptedSession* session = add(std::make_unique<ScriptedSession>(kind, worktree));
        opened.append(session);
        if (worktree) selected.insert(*worktree, session->id());
        if (start) session->start(false);
        return session;
    }
    void select(const QString& worktree, QUuid session) override { selected.insert(worktree, session); }
    void dropWorktree(const QString& worktree) override { dropped.append(worktree); }

    ScriptedSession* add(std::unique_ptr<ScriptedSession> session) {
        // Growth of the vector moves the unique_ptrs, not the sessions, so pointers returned
        // earlier stay valid.
        owned.push_back(std::move(session));
        return owned.back().get();
    }

    std::vector<std::unique_ptr<ScriptedSession>> owned;
    QHash<QString, QUuid> selected;
    QList<ScriptedSession*> opened;
    QStringList dropped;
};

// The real session store with scripted sessions beside its own: views that need the store find it,
// and the model also sees the scripted sessions, whose agents' states a test sets. The scripted ones
// take requests before the store's.
class StoreWithScriptedSessions : public StoreSessionAccess {
  public:
    using StoreSessionAccess::StoreSessionAccess;

    static SessionAccessFactory factory() {
        return [](const QString& root) { return std::make_unique<StoreWithScriptedSessions>(root); };
    }

    // The store's sessions come first in the lists, though agentSession asks the scripted ones
    // first. Selecting and opening are not overridden, so they act on the store; a test selects a
    // scripted session through the scripted member.
    QList<Session*> sessions() const override { return StoreSessionAccess::sessions() + scripted.sessions(); }
    QList<Session*> worktreeSessions(const QString& worktree) const override {
        return StoreSessionAccess::worktreeSessions(worktree) + scripted.worktreeSessions(worktree);
    }
    Session* agentSession(const QString& worktree, const Session* leavingOut) const override {
        Session* session = scripted.agentSession(worktree, leavingOut);
        return session ? session : StoreSessionAccess::agentSession(worktree, leavingOut);
    }

    ScriptedSessions scripted;
};

} // namespace corvask::testing
