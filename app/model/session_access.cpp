#include "app/model/session_access.h"

namespace corvask {

QString SessionAccess::title(Kind kind) {
    switch (kind) {
    case Kind::claude:
        return QStringLiteral("Claude Code");
    case Kind::codex:
        return QStringLiteral("Codex");
    case Kind::shell:
        break;
    }
    return QStringLiteral("Shell");
}

bool SessionAccess::takesRequests(const Session& session) {
    if (session.kind() != Kind::shell) return true;
    return session.isRunning() && session.hostsClaude();
}

} // namespace corvask
