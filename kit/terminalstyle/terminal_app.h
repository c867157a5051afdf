#pragma once

#include "kit/terminalstyle/terminal_profile.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QByteArray>
#include <QList>

namespace corvask {

// Terminal.app's profiles and their archived colours and fonts. Throws TerminalSettingsError for a
// preference file that is no property list with a dictionary at the top, and for a missing profile.
namespace TerminalApp {

// ~/Library/Preferences/com.apple.Terminal.plist
QString preferencesURL();

// The profiles by name in code-point order, the default one marked.
QList<TerminalProfile> profiles(const QByteArray& preferences);

// The named profile, else the default one, else "Basic".
TerminalStyle style(const std::optional<QString>& profile, const QByteArray& preferences);

} // namespace TerminalApp

} // namespace corvask
