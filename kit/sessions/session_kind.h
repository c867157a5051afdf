#pragma once

#include <QString>
#include <array>
#include <optional>

namespace corvask {

// What runs in a terminal session.
enum class SessionKind { claude, codex, shell };

namespace SessionKinds {
inline constexpr std::array<SessionKind, 3> all = {SessionKind::claude, SessionKind::codex,
                                                   SessionKind::shell};
QString rawValue(SessionKind kind);
std::optional<SessionKind> fromRawValue(QStringView raw);
// "Claude Code", "Codex", "Shell": a session's default title and the kind's name in texts.
QString title(SessionKind kind);
} // namespace SessionKinds

} // namespace corvask
