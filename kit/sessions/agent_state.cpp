/*
 * Turns agent states into words and back through one table, so both directions share the same
 * spelling.
 */
#include "kit/sessions/agent_state.h"

#include "kit/enum_names.h"

namespace corvask::AgentStates {

namespace {
// A new state needs a row here.
constexpr EnumName<AgentState> stateNames[] = {
    {AgentState::idle, u"idle"},
    {AgentState::busy, u"busy"},
    {AgentState::waiting, u"waiting"},
    {AgentState::unknown, u"unknown"},
};
} // namespace

QString rawValue(AgentState state) {
    return EnumNames::name(stateNames, state);
}

std::optional<AgentState> fromRawValue(QStringView raw) {
    return EnumNames::value(stateNames, raw);
}

} // namespace corvask::AgentStates
