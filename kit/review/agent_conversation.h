#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// Conversation ids from the JSON payloads of the agents' hooks and notify commands.
namespace AgentConversation {
// "session_id" (Claude Code), then "thread-id" (Codex): the first whose value is a non-empty string of
// letters, numbers and "-" only, since the id ends up on a command line.
std::optional<QString> id(const QByteArray& data);
} // namespace AgentConversation

} // namespace corvask
