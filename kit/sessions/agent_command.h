#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// The command lines that the login shell runs for an agent, every path and id single-quoted.
namespace AgentCommand {

// claude --settings '<file>', then " --resume '<id>'" or " --continue" when resuming.
QString claude(const QString& settingsFile, bool resume, const std::optional<QString>& conversation);

// codex --no-daemon -c 'notify=<json>', then " resume '<id>'" or " resume --last" when resuming.
QString codex(const QByteArray& notifyJson, bool resume, const std::optional<QString>& conversation);

} // namespace AgentCommand

} // namespace corvask
