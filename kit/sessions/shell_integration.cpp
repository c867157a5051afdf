#include "kit/sessions/shell_integration.h"
#include "kit/own_file.h"

#include "kit/app_support.h"
#include "kit/error.h"

#include <QDir>
#include <QFileInfo>

namespace corvask {

// zsh reads this first (ZDOTDIR points at the session's folder). It puts the user's ZDOTDIR back so zsh
// goes on with the user's own files, and wraps `claude` at the first prompt, once all of them ran.
const QString ShellIntegration::zshEnv = QStringLiteral(
    R"ZSH(if [[ -n "$CORVASK_USER_ZDOTDIR" ]]; then ZDOTDIR="$CORVASK_USER_ZDOTDIR"; else unset ZDOTDIR; fi
unset CORVASK_USER_ZDOTDIR
[[ -f "${ZDOTDIR:-$HOME}/.zshenv" ]] && source "${ZDOTDIR:-$HOME}/.zshenv"
_corvask_claude_setup() {
  if (( $+functions[claude] )); then
    # functions -c copies the function as it is. Rebuilding it from its text would change its
    # meaning: ~ inside a case pattern, for one, stops expanding. Without -c (zsh before 5.8),
    # the user's function stays as it is, without the hooks.
    if functions -c claude _corvask_user_claude 2>/dev/null; then
      claude() { _corvask_user_claude --settings "$CORVASK_CLAUDE_SETTINGS" "$@"; }
    fi
  else
    claude() { command claude --settings "$CORVASK_CLAUDE_SETTINGS" "$@"; }
  fi
  precmd_functions=(${precmd_functions:#_corvask_claude_setup})
  unfunction _corvask_claude_setup
}
precmd_functions+=(_corvask_claude_setup)
)ZSH");

// bash reads only this file (--rcfile, not a login shell), so it runs the login files itself first.
const QString ShellIntegration::bashRc = QStringLiteral(
    R"BASH([ -f /etc/profile ] && . /etc/profile
for f in ~/.bash_profile ~/.bash_login ~/.profile; do
  if [ -f "$f" ]; then . "$f"; break; fi
done
if declare -F claude >/dev/null; then
  eval "$(declare -f claude | sed '1s/^claude/_corvask_user_claude/')"
  claude() { _corvask_user_claude --settings "$CORVASK_CLAUDE_SETTINGS" "$@"; }
else
  claude() { command claude --settings "$CORVASK_CLAUDE_SETTINGS" "$@"; }
fi
)BASH");

// fish runs -C commands after its own configuration.
const QString ShellIntegration::fishCommand = QStringLiteral(
    R"FISH(if functions -q claude
  functions -c claude _corvask_user_claude
  function claude; _corvask_user_claude --settings $CORVASK_CLAUDE_SETTINGS $argv; end
else
  function claude; command claude --settings $CORVASK_CLAUDE_SETTINGS $argv; end
end)FISH");

namespace {

bool writeFile(const QString& path, const QString& text) {
    try {
        OwnFile::write(path, text.toUtf8());
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

ShellIntegration::Launch ShellIntegration::prepare(const QString& shellPath, const QString& settingsFile,
                                                   const QString& folder, const Environment& environment) {
    const QString name = QFileInfo(shellPath).fileName();
    Launch launch;
    launch.environment = environment;
    launch.environment.insert(QStringLiteral("CORVASK_CLAUDE_SETTINGS"), settingsFile);
    launch.arguments = {QStringLiteral("-l"), QStringLiteral("-i")};
    launch.argv0 = QLatin1Char('-') + name;

    try {
        AppSupport::createFolder(folder);
    } catch (const Error&) {
        // The write below fails too and the shell starts plain.
    }

    if (name == QLatin1String("zsh")) {
        // ZDOTDIR moves only once the file is there, so a failed write never hides the user's files.
        if (writeFile(QDir(folder).filePath(QStringLiteral(".zshenv")), zshEnv)) {
            launch.environment.insert(QStringLiteral("CORVASK_USER_ZDOTDIR"),
                                      environment.value(QStringLiteral("ZDOTDIR")));
            launch.environment.insert(QStringLiteral("ZDOTDIR"), folder);
        }
    } else if (name == QLatin1String("bash")) {
        const QString rcFile = QDir(folder).filePath(QStringLiteral("bashrc"));
        if (writeFile(rcFile, bashRc)) {
            launch.arguments = {QStringLiteral("--rcfile"), rcFile, QStringLiteral("-i")};
            launch.argv0 = name;
        }
    } else if (name == QLatin1String("fish")) {
        launch.arguments << QStringLiteral("-C") << fishCommand;
    }
    return launch;
}

} // namespace corvask
