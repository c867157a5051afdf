/*
 * Answers from the session store at each call and keeps no value of its own, so the signal means
 * only that the answer may differ. Connections to single sessions are rebuilt whenever the list of
 * sessions changes.
 */
#include "app/views/sheets/agent_at_work.h"

#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"

namespace corvask {

AgentAtWork::AgentAtWork(RepositoryState& model, QObject* parent) : QObject(parent), m_model(model) {
    connect(&WorktreeState::of(model), &WorktreeState::selectedPathChanged, this, &AgentAtWork::changed);
    connect(&SessionStore::of(model), &SessionStore::sessionsChanged, this, [this] {
        // Watches are renewed first, so listeners to the signal find the new sessions already
        // watched.
        watchSessions();
        Q_EMIT changed();
    });
    watchSessions();
}

bool AgentAtWork::value() const {
    return SessionStore::of(m_model)
        .worktreeAgentState(WorktreeState::of(m_model).selectedPath())
        .has_value();
}

void AgentAtWork::watchSessions() {
    // Without this, a session that stays in the list would be connected again and signal twice for
    // one change.
    for (const QMetaObject::Connection& watch : std::as_const(m_sessionWatches))
        disconnect(watch);
    m_sessionWatches.clear();
    for (const SessionStore::SessionPointer& session : SessionStore::of(m_model).sessions())
        for (auto signal : {&TerminalSession::runStateChanged, &TerminalSession::hookStateChanged,
                            &TerminalSession::hostsClaudeChanged, &TerminalSession::quietStateChanged})
            m_sessionWatches.append(connect(session.get(), signal, this, &AgentAtWork::changed));
}

} // namespace corvask
