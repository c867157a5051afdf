#include "app/platform/launcher_badge.h"
#include "app/platform/launcher_entry.h"
#include "support/widgets_test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace corvask;

// Listens to the launcher entry's Update signals on the session bus.
class UpdateListener : public QObject {
    Q_OBJECT
  public:
    QList<qint64> counts;

  public Q_SLOTS:
    void update(const QString&, const QVariantMap& properties) {
        counts << properties.value(QStringLiteral("count")).toLongLong();
    }
};

class LauncherBadgeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The count goes out once per change, and again to a launcher that starts after it was sent.
    void sendsItsCountAgainWhenALauncherStarts() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        UpdateListener listener;
        // Only this process's updates: the tests share one bus, and other test programs send theirs.
        QVERIFY(bus.connect(bus.baseService(), QString(), LauncherEntry::interfaceName,
                            QStringLiteral("Update"), &listener, SLOT(update(QString, QVariantMap))));
        LauncherBadge badge(bus);
        badge.showCount(3);
        badge.showCount(3);
        QTRY_COMPARE(listener.counts, QList<qint64>{3});

        // A dock that (re)starts takes its name on the bus: it hears the count without a change.
        QDBusConnection dock =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
        QVERIFY(dock.registerService(QStringLiteral("net.launchpad.plank")));
        QTRY_COMPARE(listener.counts, (QList<qint64>{3, 3}));
        dock.unregisterService(QStringLiteral("net.launchpad.plank"));

        badge.showCount(0);
        QTRY_COMPARE(listener.counts, (QList<qint64>{3, 3, 0}));
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(LauncherBadgeTest)
#include "test_launcher_badge.moc"
