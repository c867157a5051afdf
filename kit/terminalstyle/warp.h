#pragma once

#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/mini_toml.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QHash>

namespace corvask {

// Warp's settings (TOML), its theme files (a small YAML subset), base16 theme files and the colours of the
// themes built into Warp. Never throws; what cannot be read is left out.
namespace Warp {

struct SettingsReading {
    TerminalStyle style;                 // font family and size always set
    std::optional<QString> missingTheme; // the last theme that could not be found
};

// ~/.warp/settings.toml
QString settingsFile();
// ~/.warp/themes
QString themesFolder();

// Absent when the settings file cannot be read.
std::optional<SettingsReading> readSettings(const QString& settingsFile = Warp::settingsFile(),
                                            const TextReader& reader = ConfigFiles::read);

// The colours of the theme under `key` of the parsed settings: a built-in name, a custom theme file or a
// base16 file (paths relative to the settings file's folder), the built-in "dark" when none is given.
// A theme that cannot be found gives no colours and its name goes to `missing`.
TerminalColorMap themeColors(const QString& key, const MiniTOML::Table& settings, const QString& settingsFile,
                             const TextReader& reader, std::optional<QString>& missing);

// The colours of a Warp theme text.
TerminalStyle themeStyle(const QString& text);
// The colours of a base16 theme text.
TerminalStyle base16Style(const QString& text);

// The built-in themes' colours by exact name.
const QHash<QString, TerminalColorMap>& builtInThemes();

// The YAML subset of theme files: nested keys flattened to dotted keys with their text values. Comments,
// sequence items and lines without a key are skipped.
QHash<QString, QString> parseYAML(const QString& text);

// The position of the colon that ends a line's key (last character or followed by a space, outside quotes).
std::optional<qsizetype> keySeparator(QStringView line);
// The text without one pair of matching surrounding quotes.
QString unquote(const QString& text);
// The text cut at a "#" outside quotes that starts it or follows a space.
QString stripComment(const QString& text);

} // namespace Warp

} // namespace corvask
