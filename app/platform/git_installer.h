#pragma once

namespace corvask::GitInstaller {

// Asks PackageKit on the session bus to install git and returns once the request is sent; the
// desktop shows its own installer. Throws PlainError telling the user to use the package manager
// when no PackageKit answers on the bus.
void install();

} // namespace corvask::GitInstaller
