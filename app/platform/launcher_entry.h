#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace corvask {

// The application's entry in docks and launchers (Unity's LauncherEntry, which GNOME's Dash to Dock,
// KDE's task manager and Plank read): a count badge and an urgency mark, sent as one signal that every
// listening launcher picks up. Nothing answers, so nothing can fail visibly.
namespace LauncherEntry {

inline const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
inline const QString objectPath = QStringLiteral("/org/corvask/Corvask/LauncherEntry");

// "application://<desktop id>" for the desktop file the application names (org.corvask.Corvask).
QString applicationUri();

// Sends Update with the properties ("count" as a 64-bit number, "count-visible", "urgent").
void update(const QDBusConnection& bus, const QVariantMap& properties);

// The badge: the count while it is 1 or more, else no badge at all.
void showCount(const QDBusConnection& bus, int count);

} // namespace LauncherEntry

} // namespace corvask
