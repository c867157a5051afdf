#include "app/platform/updater.h"

namespace corvask::Updater {

bool canCheckForUpdates() {
    return true;
}

Answer checkForUpdates() {
    // No package of corvask exists: it is built from the project's folder, and so is a newer one.
    return {QStringLiteral("corvask does not update itself"),
            QStringLiteral("This corvask was built from its project folder. For a newer version, bring that "
                           "folder up to date and run make run in it again. corvask downloads nothing "
                           "itself.")};
}

} // namespace corvask::Updater
