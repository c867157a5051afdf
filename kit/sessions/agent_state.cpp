#include "kit/sessions/agent_state.h"

namespace corvask::AgentStates {

QString rawValue(AgentState state) {
    switch (state) {
    case AgentState::idle:
        return QStringLiteral("idle");
    case AgentState::busy:
        return QStringLiteral("busy");
    case AgentState::waiting:
        return QStringLiteral("waiting");
    case AgentState::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<AgentState> fromRawValue(QStringView raw) {
    for (AgentState state : all)
        if (raw == rawValue(state)) return state;
    return std::nullopt;
}

} // namespace corvask::AgentStates
