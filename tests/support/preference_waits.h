#pragma once

#include "app/model/preferences.h"

#include <QSettings>
#include <QTest>

namespace corvask::testing {

// The settings are read and written on the pool. These wait for that, so that a test may read the
// file right after a setter, or see a value it wrote there itself. Only for tests that link the app.

// True once every read and write the preferences were asked for is done.
[[nodiscard]] inline bool settle(Preferences& preferences = Preferences::shared()) {
    return QTest::qWaitFor([&] { return preferences.isSettled(); }, 20000);
}

// Reads the file again, as a change on disk does, and waits for it.
[[nodiscard]] inline bool reload(Preferences& preferences = Preferences::shared()) {
    preferences.reload();
    return settle(preferences);
}

// Writes a value into the program's settings file by hand, as another program would (an invalid
// value removes the key), and waits until the program has read it.
[[nodiscard]] inline bool writeSetting(const QString& key, const QVariant& value) {
    if (!settle()) return false;
    {
        QSettings file(Preferences::standardFileName(), QSettings::IniFormat);
        if (value.isValid())
            file.setValue(key, value);
        else
            file.remove(key);
    }
    return reload();
}

// What the program's settings file holds for the key once every write is done.
inline QVariant storedSetting(const QString& key) {
    if (!settle()) return {};
    return QSettings(Preferences::standardFileName(), QSettings::IniFormat).value(key);
}

} // namespace corvask::testing
