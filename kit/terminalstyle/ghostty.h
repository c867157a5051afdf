#pragma once

#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QSet>
#include <utility>

namespace corvask {

// Ghostty's colours and font: its configuration files, the files they include with config-file, and the
// theme they name. Never throws; whatever cannot be read is left out. Every file goes through the reader.
namespace Ghostty {

// The working record of one pass over a set of files; each theme file gets a fresh one.
struct ConfigState {
    TerminalColorMap colors;
    std::optional<QString> fontFamily; // the first non-empty one of the pass
    std::optional<double> fontSize;
    std::optional<QString> theme; // the raw value of the last "theme"
    QSet<QString> visited;        // file identities (ConfigFiles::identity), so each is read once per pass
};

// <config home>/ghostty/config, then the one in Ghostty's application-support folder; both are read.
QStringList configFiles();

// <config home>/ghostty/themes, the application bundle's themes, then <data dir>/ghostty/themes for each
// folder of $XDG_DATA_DIRS (default /usr/local/share and /usr/share), where packages install them.
QStringList themeFolders();

// Absent when not one configuration file could be read.
std::optional<TerminalStyle> load(const QStringList& configFiles = Ghostty::configFiles(),
                                  const QStringList& themeFolders = Ghostty::themeFolders(),
                                  const TextReader& reader = ConfigFiles::read);

// Applies one setting of a file in `folder`; config-file is followed at once.
void apply(const QString& key, const QString& value, const QString& folder, ConfigState& state,
           const TextReader& reader = ConfigFiles::read);

// Reads one file into `state`; false when it was read before in this pass or cannot be read.
bool include(const QString& path, ConfigState& state, const TextReader& reader = ConfigFiles::read);

// The colours of a theme given by name or path; empty when no candidate can be read.
TerminalColorMap loadTheme(const QString& name, const QStringList& themeFolders,
                           const TextReader& reader = ConfigFiles::read);

// (light, dark) of "light:A,dark:B"; one named side serves for both, and a plain name for both as it stands.
std::pair<QString, QString> themePair(const QString& theme);

} // namespace Ghostty

} // namespace corvask
