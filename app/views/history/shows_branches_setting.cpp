/*
 * Reads and writes one boolean in the user defaults INI file, opening it afresh each time, and
 * tells listeners of a change.
 */
#include "app/views/history/shows_branches_setting.h"

#include "app/model/user_defaults.h"

#include <QSettings>

namespace corvask {

namespace {

const QString key = QStringLiteral("historyShowsBranches");

} // namespace

ShowsBranchesSetting& ShowsBranchesSetting::shared() {
    static ShowsBranchesSetting setting;
    return setting;
}

bool ShowsBranchesSetting::value() const {
    return QSettings(UserDefaults::fileName(), QSettings::IniFormat).value(key, true).toBool();
}

void ShowsBranchesSetting::setValue(bool shows) {
    // An unset key reads as true, so setValue(true) on a new file neither writes nor emits.
    if (value() == shows) return;
    QSettings(UserDefaults::fileName(), QSettings::IniFormat).setValue(key, shows);
    Q_EMIT changed(shows);
}

} // namespace corvask
