#include "kit/sessions/agent_command.h"

#include "kit/git/shell_path.h"

namespace corvask::AgentCommand {

QString claude(const QString& settingsFile, bool resume, const std::optional<QString>& conversation) {
    QString command = QStringLiteral("claude --settings ") + ShellPath::singleQuoted(settingsFile);
    if (resume)
        command += conversation ? QStringLiteral(" --resume ") + ShellPath::singleQuoted(*conversation)
                                : QStringLiteral(" --continue");
    return command;
}

QString codex(const QByteArray& notifyJson, bool resume, const std::optional<QString>& conversation) {
    // Embedded on purpose: the shared background server takes no -c of ours (Codex would say so at
    // every start), and would outlive the session.
    QString command = QStringLiteral("codex --no-daemon -c ") +
                      ShellPath::singleQuoted(QStringLiteral("notify=") + QString::fromUtf8(notifyJson));
    if (resume)
        command += conversation ? QStringLiteral(" resume ") + ShellPath::singleQuoted(*conversation)
                                : QStringLiteral(" resume --last");
    return command;
}

} // namespace corvask::AgentCommand
