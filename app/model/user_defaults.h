#pragma once

#include <QString>

namespace corvask::UserDefaults {

// The file of the user's defaults, opened as QSettings(fileName(), QSettings::IniFormat):
// ~/.config/corvask/corvask.conf.
QString fileName();

} // namespace corvask::UserDefaults
