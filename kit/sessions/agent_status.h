#pragma once

#include "kit/sessions/agent_state.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// The files through which agents report to their session: the Claude Code hook settings and the Codex
// notify command that append state words to the status file, and the reading of newly appended lines.
namespace AgentStatus {

// The hook settings: compact JSON, keys sorted, "/" not escaped, both paths single-quoted for the shell.
QByteArray claudeSettings(const QString& statusFile, const QString& conversationFile);

// The notify command for Codex, a JSON array of "/bin/sh", "-c" and the script; the script ignores the
// reports of Codex's hidden helper threads.
QByteArray codexNotify(const QString& statusFile, const QString& conversationFile);

// What a batch of newly appended status lines says.
struct Reading {
    bool conversation = false;           // some line is "conversation": the conversation file changed
    bool ended = false;                  // some line is "ended": the conversation ended
    bool conversationAfterEnded = false; // "conversation" in the lines after the last "ended"
    std::optional<AgentState> word;      // the last state word after the last "ended"
};

// Lines are split at line feeds, invalid UTF-8 repaired, empty lines dropped, unknown lines ignored.
Reading read(const QByteArray& appended);

} // namespace AgentStatus

} // namespace corvask
