#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <optional>

namespace corvask {

// The count badge on the application's launcher entry. The entry's Update is a signal nobody keeps,
// so a launcher that starts again (a restarted shell or dock) would show nothing until the count
// changed: the badge sends its count again whenever a known launcher appears on the bus.
class LauncherBadge : public QObject {
    Q_OBJECT

  public:
    // The bus names of the launchers that read the entry: GNOME Shell's docks, KDE Plasma, Plank,
    // Unity.
    static const QStringList& launcherNames();

    explicit LauncherBadge(QDBusConnection bus, QObject* parent = nullptr);

    // Sent only when it differs from what was sent last; 0 hides the badge.
    void showCount(int count);
    std::optional<int> shownCount() const { return m_count; }

  private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    std::optional<int> m_count;
};

} // namespace corvask
