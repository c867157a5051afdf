#pragma once

#include "kit/sessions/agent_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace corvask {

class RepositoryModel;
class TerminalSession;

// A running session as the switcher saw it when it opened; never updated afterwards.
struct SwitcherSession {
    QUuid id;
    QUrl root;      // the root of the repository model the session belongs to
    QString branch; // of the session's worktree; the worktree folder's name without one
    QString label;  // the user's name for the session, else its terminal title
    QString symbol;
    bool hostsAgent = false;
    AgentState state = AgentState::unknown;
    QDateTime since;

    static SwitcherSession make(const TerminalSession& session, const RepositoryModel& model);
    // The running sessions of the models, model by model, each in its store's order.
    static QList<SwitcherSession> collect(const QList<RepositoryModel*>& models);
    // Sessions that wait for the user first (permission before idle, the longest waiting first),
    // then the rest as they came.
    static QList<SwitcherSession> urgencyOrder(QList<SwitcherSession> sessions);

    bool needsYou() const;

    bool operator==(const SwitcherSession&) const = default;
};

} // namespace corvask
