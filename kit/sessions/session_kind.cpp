#include "kit/sessions/session_kind.h"

namespace corvask::SessionKinds {

QString rawValue(SessionKind kind) {
    switch (kind) {
    case SessionKind::claude:
        return QStringLiteral("claude");
    case SessionKind::codex:
        return QStringLiteral("codex");
    case SessionKind::shell:
        return QStringLiteral("shell");
    }
    return {};
}

std::optional<SessionKind> fromRawValue(QStringView raw) {
    for (SessionKind kind : all)
        if (raw == rawValue(kind)) return kind;
    return std::nullopt;
}

QString title(SessionKind kind) {
    switch (kind) {
    case SessionKind::claude:
        return QStringLiteral("Claude Code");
    case SessionKind::codex:
        return QStringLiteral("Codex");
    case SessionKind::shell:
        return QStringLiteral("Shell");
    }
    return {};
}

} // namespace corvask::SessionKinds
