#pragma once

#include "kit/terminalstyle/terminal_style.h"

#include <QByteArray>
#include <QStringList>

namespace corvask {

// WezTerm's configuration evaluated by an installed wezterm: a small Lua script loads the user's
// configuration, resolves its colour scheme (built-in schemes included) and writes a JSON report.
namespace WezTerm {

// The folders of the login shell's PATH, then /usr/bin, /usr/local/bin, ~/.local/bin and Homebrew's Linux
// folder, each with "wezterm" appended.
QStringList executables();

// The first executable file among the candidates.
std::optional<QString> findExecutable();

// Runs `executable` with the dump script on `config` in a fresh private temporary folder, which is removed
// before returning. Throws TerminalSettingsError (time limit, no report, unusable report), PlainError (no
// temporary folder, report not JSON) or LaunchError.
TerminalStyle evaluate(const QString& config, const QString& executable, double timeoutSeconds);

// The style of a report; throws TerminalSettingsError, or PlainError when the bytes are not JSON.
TerminalStyle parseReport(const QByteArray& bytes);

// The Lua script wezterm runs as its configuration. It finds the user's configuration in
// CORVASK_WEZTERM_CONFIG and writes its report to CORVASK_WEZTERM_OUT.
extern const char* const dumpScript;

} // namespace WezTerm

} // namespace corvask
