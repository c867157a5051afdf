#pragma once

#include <QString>

namespace corvask::ShellPath {

// Escapes a path for typing into a shell: a backslash before each shell-special character.
// A path with a control character is written as one $'…' word, so no line break reaches the shell.
QString quoted(const QString& text);

// One single-quoted shell word for text the program builds into a command line.
QString singleQuoted(const QString& text);

} // namespace corvask::ShellPath
