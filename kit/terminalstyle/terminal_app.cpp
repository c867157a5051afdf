/*
 * Reads the profiles of macOS Terminal from the bytes of its preferences, which the caller
 * supplies. Listing and styling both decode the top dictionary and take the profiles from it;
 * styling then picks one and unpacks its colours and font, each of which is a keyed archive stored
 * as data inside the profile. Bytes that are not a dictionary throw, whereas a missing colour or
 * font is just left out of the style.
 */
#include "kit/terminalstyle/terminal_app.h"

#include "kit/terminalstyle/keyed_archive.h"
#include "kit/terminalstyle/property_list.h"
#include "kit/terminalstyle/terminal_settings_error.h"

#include <QDir>
#include <algorithm>

namespace corvask {

namespace {

// Pairs each colour slot with its key in a profile, built once on first use. Index 1 gives
// ANSIRedColor for slot 1 and ANSIBrightRedColor for slot 9.
const QList<std::pair<TerminalColorSlot, QString>>& colorKeys() {
    static const QList<std::pair<TerminalColorSlot, QString>> keys = [] {
        const char* const names[] = {"Black", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"};
        QList<std::pair<TerminalColorSlot, QString>> built;
        for (int index = 0; index < 8; ++index) {
            built.append({TerminalColorSlot::ansi(index),
                          QStringLiteral("ANSI%1Color").arg(QLatin1String(names[index]))});
            built.append({TerminalColorSlot::ansi(index + 8),
                          QStringLiteral("ANSIBright%1Color").arg(QLatin1String(names[index]))});
        }
        built.append({TerminalColorSlot::background(), QStringLiteral("BackgroundColor")});
        built.append({TerminalColorSlot::foreground(), QStringLiteral("TextColor")});
        built.append({TerminalColorSlot::cursor(), QStringLiteral("CursorColor")});
        built.append({TerminalColorSlot::selection(), QStringLiteral("SelectionColor")});
        return built;
    }();
    return keys;
}

QVariantMap topDictionary(const QByteArray& bytes) {
    const auto parsed = PropertyList::parse(bytes);
    const auto dictionary = parsed ? PropertyList::dictionary(*parsed) : std::nullopt;
    // Covers both a failed parse and a list whose root is something other than a dictionary.
    if (!dictionary)
        throw TerminalSettingsError::unreadable(QStringLiteral("not a Terminal.app property list"));
    return *dictionary;
}

// Profile name to profile; empty unless every value is a dictionary.
QVariantMap windowSettings(const QVariantMap& preferences) {
    const auto settings = PropertyList::dictionary(preferences.value(QStringLiteral("Window Settings")));
    // A missing entry ends here too, since an invalid variant is not a dictionary. Listing then
    // gives no profiles, and styling reports the name as not found.
    if (!settings) return {};
    for (const QVariant& profile : *settings)
        if (!PropertyList::dictionary(profile)) return {};
    return *settings;
}

QByteArray dataOf(const QVariantMap& profile, const QString& key) {
    const QVariant value = profile.value(key);
    // A missing key and a value of another type both give an empty array, so the callers need no
    // separate test.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

TerminalStyle profileStyle(const QVariantMap& profile) {
    TerminalStyle style;
    // Only colours that decode are inserted; a slot absent from the map means the profile does not
    // set it.
    for (const auto& [slot, key] : colorKeys())
        if (const auto color = KeyedArchive::color(dataOf(profile, key))) style.colors.insert(slot, *color);
    // Name and size come from one archive, so they are set together or not at all.
    if (const auto font = KeyedArchive::font(dataOf(profile, QStringLiteral("Font")))) {
        style.fontFamily = font->name;
        style.fontSize = font->size;
    }
    return style;
}

} // namespace

QString TerminalApp::preferencesURL() {
    return QDir::homePath() + QStringLiteral("/Library/Preferences/com.apple.Terminal.plist");
}

QList<TerminalProfile> TerminalApp::profiles(const QByteArray& preferences) {
    const QVariantMap top = topDictionary(preferences);
    const auto defaultName = PropertyList::string(top.value(QStringLiteral("Default Window Settings")));
    QStringList names = windowSettings(top).keys();
    std::sort(names.begin(), names.end()); // code points: capitals first
    QList<TerminalProfile> list;
    for (const QString& name : names)
        list.append({name, name, defaultName == name});
    return list;
}

TerminalStyle TerminalApp::style(const std::optional<QString>& profile, const QByteArray& preferences) {
    const QVariantMap top = topDictionary(preferences);
    // An explicit name is used as it is, with no fallback when it does not exist. Without one the
    // stored default applies, and "Basic" if there is none.
    const QString name = profile ? *profile
                                 : PropertyList::string(top.value(QStringLiteral("Default Window Settings")))
                                       .value_or(QStringLiteral("Basic"));
    const QVariantMap settings = windowSettings(top);
    const auto found = settings.constFind(name);
    if (found == settings.constEnd()) throw TerminalSettingsError::profileNotFound(name);
    return profileStyle(found->toMap());
}

} // namespace corvask
