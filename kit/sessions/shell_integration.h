#pragma once

#include "kit/process/environment.h"

#include <QString>
#include <QStringList>

namespace corvask {

// Gives a shell session the session's Claude settings: the shell's `claude` command is wrapped so that it
// passes `--settings` with the file, after the user's own start-up files ran and around the user's own
// `claude` function when there is one.
namespace ShellIntegration {

struct Launch {
    QStringList arguments; // without argv[0]
    QString argv0;
    Environment environment;
};

// The arguments, argv0 and environment to start `shellPath` with. zsh and bash get a start-up file in
// `folder` (created when missing), fish a start-up command, other shells only CORVASK_CLAUDE_SETTINGS. A
// folder or file that cannot be written is not reported: the shell then starts as a plain login shell.
Launch prepare(const QString& shellPath, const QString& settingsFile, const QString& folder,
               const Environment& environment);

// The start-up texts, exactly as the shells are given them.
extern const QString zshEnv;
extern const QString bashRc;
extern const QString fishCommand;

} // namespace ShellIntegration

} // namespace corvask
