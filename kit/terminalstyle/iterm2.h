#pragma once

#include "kit/terminalstyle/terminal_profile.h"
#include "kit/terminalstyle/terminal_style.h"

#include <QByteArrayList>
#include <QVariantMap>

namespace corvask {

// iTerm2's profiles (its preference file and dynamic profiles) and its .itermcolors colour presets.
// Throws TerminalSettingsError for a preference or preset file that is no property list with a dictionary at
// the top, and for a profile that does not exist; everything below the top level is read tolerantly.
namespace ITerm2 {

// ~/Library/Preferences/com.googlecode.iterm2.plist
QString preferencesURL();
// ~/Library/Application Support/iTerm2/DynamicProfiles
QString dynamicProfilesFolder();

// The bytes of each .json and .plist file of the dynamic profiles folder, in file-manager order.
QByteArrayList dynamicProfileData();

// Every profile with a Guid: the preference file's, then the dynamic ones.
QList<TerminalProfile> profiles(const QByteArray& preferences, const QByteArrayList& dynamicProfiles);

// The profile with this Guid, or the default profile (else the first) when none is asked for.
TerminalStyle style(const std::optional<QString>& profile, const QByteArray& preferences,
                    const QByteArrayList& dynamicProfiles);

// The colours of an .itermcolors file.
TerminalStyle colorScheme(const QByteArray& bytes);

// The colours of a profile or preset dictionary: separate light and dark ones when it keeps them.
TerminalStyle colorStyle(const QVariantMap& dictionary);

// The profiles, dynamic ones merged over their parents.
QList<QVariantMap> allProfiles(const QVariantMap& preferences, const QByteArrayList& dynamicProfiles);

// A "Normal Font" text split at its last space into family and size.
std::pair<std::optional<QString>, std::optional<double>> font(const QString& normalFont);

} // namespace ITerm2

} // namespace corvask
