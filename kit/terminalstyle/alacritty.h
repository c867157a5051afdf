#pragma once

#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/mini_toml.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QSet>

namespace corvask {

// Alacritty's colours and font: alacritty.toml and the files it imports. Never throws; whatever cannot be
// read is left out. Every file goes through the given reader.
namespace Alacritty {

// <config home>/alacritty/alacritty.toml, ~/.config/alacritty/alacritty.toml, ~/.alacritty.toml.
QStringList configCandidates();

// The style of the first candidate that can be read, even when it holds no colours; absent when none can.
std::optional<TerminalStyle> style(const QStringList& candidates,
                                   const TextReader& reader = ConfigFiles::read);

// One file's table merged over its imports (later imports over earlier ones). `chain` holds the
// standardized paths of the files that led here; a file already on it closes a cycle and gives nothing.
std::optional<MiniTOML::Table> readTable(const QString& path, const QSet<QString>& chain,
                                         const TextReader& reader = ConfigFiles::read);

TerminalStyle styleFromTable(const MiniTOML::Table& table);

} // namespace Alacritty

} // namespace corvask
