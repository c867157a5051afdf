#include "app/sessions/session_registry.h"

#include "app/platform/launcher_entry.h"
#include "app/sessions/terminal_session.h"

namespace corvask {

SessionRegistry& SessionRegistry::shared() {
    // Never destroyed: sessions still running at exit go with the process.
    static SessionRegistry* registry = new SessionRegistry(QDBusConnection::sessionBus());
    return *registry;
}

SessionRegistry::SessionRegistry(QDBusConnection busIn) : bus(std::move(busIn)) {}

int SessionRegistry::waitingCount() const {
    int count = 0;
    for (const auto& session : running)
        if (session->state() == AgentState::waiting) ++count;
    return count;
}

void SessionRegistry::updateDockBadge() {
    const int count = waitingCount();
    if (shownCount == count) return;
    shownCount = count;
    LauncherEntry::showCount(bus, count);
}

void SessionRegistry::stopAll() {
    const QList<std::shared_ptr<TerminalSession>> snapshot = running.values();
    for (const auto& session : snapshot)
        session->stop();
}

} // namespace corvask
