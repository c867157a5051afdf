#pragma once

#include "app/model/preferences.h"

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

} // namespace corvask::testing
