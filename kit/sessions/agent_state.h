#pragma once

#include <QString>
#include <array>
#include <optional>

namespace corvask {

// What an agent is doing: finished and waiting for a prompt, working, waiting for the user's permission,
// or nothing known. The raw values are also the state words of a session's status file.
enum class AgentState { idle, busy, waiting, unknown };

namespace AgentStates {
inline constexpr std::array<AgentState, 4> all = {AgentState::idle, AgentState::busy, AgentState::waiting,
                                                  AgentState::unknown};
QString rawValue(AgentState state);
// Only the exact word: a line with anything besides it is none.
std::optional<AgentState> fromRawValue(QStringView raw);
} // namespace AgentStates

} // namespace corvask
