#pragma once

#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QSet>

namespace corvask {

// kitty's colours and font: kitty.conf, the files it includes, and the automatic light and dark theme files
// beside it. Never throws; whatever cannot be read is left out. Every file goes through the given reader.
namespace Kitty {

// What one reading has gathered so far.
struct Reading {
    TerminalColorMap colors;
    std::optional<QString> fontFamily;
    std::optional<double> fontSize;
    QSet<QString> visited; // identities of the files read (ConfigFiles::identity), so each is read once
};

// $KITTY_CONFIG_DIRECTORY/kitty.conf when that is set and not empty, else <config home>/kitty/kitty.conf.
QString configURL();

// Absent when the main file cannot be read. The automatic theme files give the light and dark colours.
std::optional<TerminalStyle> style(const QString& configURL, const TextReader& reader = ConfigFiles::read);

// Reads one file (and what it includes) into `reading`; false when it was read before or cannot be read.
bool readFile(const QString& path, Reading& reading, const TextReader& reader = ConfigFiles::read);

// Applies one setting of a file in `folder`; an include is read at once.
void applyLine(const QString& key, const QString& value, const QString& folder, Reading& reading,
               const TextReader& reader = ConfigFiles::read);

// The colours of one automatic theme file laid over `mainColors`; absent when the file cannot be read.
std::optional<TerminalColorMap> themeColors(const QString& fileName, const QString& folder,
                                            const TerminalColorMap& mainColors,
                                            const TextReader& reader = ConfigFiles::read);

} // namespace Kitty

} // namespace corvask
