#include "app/platform/updater.h"

namespace corvask::Updater {

bool canCheckForUpdates() {
    return true;
}

Answer checkForUpdates() {
    return {
        QStringLiteral("Updates come from your package manager"),
        QStringLiteral("corvask is updated with the rest of your system, by your package manager or software "
                       "centre (for example: sudo apt upgrade). It downloads nothing itself.")};
}

} // namespace corvask::Updater
