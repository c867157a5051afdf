/*
 * Probes for git by running its version query, which needs no repository; every exception counts
 * as not installed.
 */
#include "kit/git/git_installation.h"

#include "kit/git/git.h"

#include <QDir>

namespace corvask::GitInstallation {

bool isInstalled() {
    try {
        Git(QDir::homePath()).run({QStringLiteral("--version")});
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace corvask::GitInstallation
