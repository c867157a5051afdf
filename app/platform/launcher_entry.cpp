/*
 * Broadcasts badge properties as a D-Bus signal, tied to the application by a URI made from its
 * desktop file name.
 */
#include "app/platform/launcher_entry.h"

#include <QDBusMessage>
#include <QGuiApplication>

namespace corvask::LauncherEntry {

QString applicationUri() {
    QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) id = QStringLiteral("org.corvask.Corvask");
    if (!id.endsWith(QLatin1String(".desktop"))) id += QStringLiteral(".desktop");
    return QStringLiteral("application://") + id;
}

void update(const QDBusConnection& bus, const QVariantMap& properties) {
    if (!bus.isConnected()) return;
    QDBusMessage message = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Update"));
    message << applicationUri() << properties;
    QDBusConnection(bus).send(message);
}

void showCount(const QDBusConnection& bus, int count) {
    // A count of -3 goes out as 0 and hidden, 5 as 5 and visible.
    update(bus, {{QStringLiteral("count"), QVariant::fromValue<qint64>(std::max(count, 0))},
                 {QStringLiteral("count-visible"), count > 0}});
}

} // namespace corvask::LauncherEntry
