/*
 * Checks that PackageKit can be reached on the session bus, then sends it a request to install
 * git. Both failures it detects surface as a PlainError; a normal return means only that the
 * request was handed to the bus, not that git is installed.
 */
#include "app/platform/git_installer.h"

#include "kit/error.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace corvask::GitInstaller {

namespace {
const QString service = QStringLiteral("org.freedesktop.PackageKit");

bool packageKitIsThere(const QDBusConnection& bus) {
    // This test comes first because a connection that is down has no bus interface to query.
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(service)) return true;
    // A service that is not running still counts when the bus can start it on demand.
    const QStringList activatable = names->activatableServiceNames();
    return activatable.contains(service);
}
} // namespace

void install() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!packageKitIsThere(bus))
        throw PlainError(
            QStringLiteral("Git could not be installed from here. Install git with your package manager "
                           "(for example sudo apt install git), then try again."));
    QDBusMessage request = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("org.freedesktop.PackageKit.Modify"), QStringLiteral("InstallPackageNames"));
    // D-Bus arguments are typed: 0u goes out as an unsigned number, where a plain 0 would be a
    // signed one.
    request << 0u << QStringList{QStringLiteral("git")}
            << QStringLiteral("show-confirm-search,hide-finished");
    // The installer runs as long as the user takes; nobody waits for it.
    if (!bus.send(request))
        throw PlainError(QStringLiteral("Could not ask the package manager to install git."));
}

} // namespace corvask::GitInstaller
