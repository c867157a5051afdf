#pragma once

#include <QString>

namespace corvask {

// corvask is built from its project folder, not installed from a package: the update check says where
// a newer version comes from and downloads nothing.
namespace Updater {

struct Answer {
    QString message;
    QString informative;
};

bool canCheckForUpdates();
// What the user is told; nothing is fetched.
Answer checkForUpdates();

} // namespace Updater

} // namespace corvask
