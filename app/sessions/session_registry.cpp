/*
 * Counts the running sessions whose agent is waiting, passes that number to the launcher badge,
 * and stops all sessions when asked.
 */
#include "app/sessions/session_registry.h"

#include "app/platform/launcher_badge.h"
#include "app/sessions/terminal_session.h"

namespace corvask {

SessionRegistry& SessionRegistry::shared() {
    // Never destroyed: sessions still running at exit go with the process.
    static SessionRegistry* registry = new SessionRegistry(QDBusConnection::sessionBus());
    return *registry;
}

SessionRegistry::SessionRegistry(QDBusConnection bus)
    : badge(std::make_unique<LauncherBadge>(std::move(bus))) {}

SessionRegistry::~SessionRegistry() = default;

int SessionRegistry::waitingCount() const {
    int count = 0;
    for (const auto& session : running)
        if (session->state() == AgentState::waiting) ++count;
    return count;
}

void SessionRegistry::updateDockBadge() {
    badge->showCount(waitingCount());
}

void SessionRegistry::stopAll() {
    // Each stop takes its session out of the table, which would upset a loop over the table
    // itself. The copied shared pointers also keep every session alive until the loop ends.
    const QList<std::shared_ptr<TerminalSession>> snapshot = running.values();
    for (const auto& session : snapshot)
        session->stop();
}

} // namespace corvask
