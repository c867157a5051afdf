#pragma once

#include <QString>

namespace corvask {

// Linux programs are updated by the package manager: the update check says so and downloads nothing.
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
