/*
 * Decides by a session's kind first, so running state and hosted agent count only for shells.
 */
#include "app/model/session_access.h"

namespace corvask {

QString SessionAccess::title(Kind kind) {
    return SessionKinds::title(kind);
}

bool SessionAccess::takesRequests(const Session& session) {
    if (session.kind() != Kind::shell) return true;
    return session.isRunning() && session.hostsClaude();
}

} // namespace corvask
