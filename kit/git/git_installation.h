#pragma once

namespace corvask::GitInstallation {

// Whether `git --version` runs in the login shell's environment; never throws.
bool isInstalled();

} // namespace corvask::GitInstallation
