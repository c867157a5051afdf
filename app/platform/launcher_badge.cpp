/*
 * Remembers the last count given to the launcher entry and sends it again when one of the watched
 * bus names is registered. A launcher that appears before the first count triggers nothing.
 */
#include "app/platform/launcher_badge.h"

#include "app/platform/launcher_entry.h"

namespace corvask {

const QStringList& LauncherBadge::launcherNames() {
    static const QStringList names{QStringLiteral("org.gnome.Shell"), QStringLiteral("org.kde.plasmashell"),
                                   QStringLiteral("net.launchpad.plank"),
                                   QStringLiteral("com.canonical.Unity")};
    return names;
}

LauncherBadge::LauncherBadge(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    m_watcher.setConnection(m_bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    m_watcher.setWatchedServices(launcherNames());
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_count) LauncherEntry::showCount(m_bus, *m_count);
    });
}

void LauncherBadge::showCount(int count) {
    // An unset optional equals no number, so the first count goes out even when it is 0.
    if (m_count == count) return;
    m_count = count;
    LauncherEntry::showCount(m_bus, count);
}

} // namespace corvask
