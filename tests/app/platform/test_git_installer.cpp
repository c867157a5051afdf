/*
 * Checks GitInstaller::install with and without PackageKit on the session bus: without it an Error
 * must be thrown that mentions the package manager, and with it the package git must be requested.
 * The second test plays PackageKit itself, by registering a fake object under the real service
 * name and path, and takes both away again at its end.
 */
#include "app/platform/git_installer.h"
#include "kit/error.h"
#include "support/isolation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

using namespace corvask;

// Stands in for PackageKit's session interface on the private test bus.
class FakePackageKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Modify")

  public:
    QStringList requested;

  public Q_SLOTS:
    void InstallPackageNames(uint xid, const QStringList& packages, const QString& interaction) {
        // Stored before the signal goes out, so whoever waits for called finds the list filled.
        requested = packages;
        Q_EMIT called();
    }

  Q_SIGNALS:
    void called();
};

class GitInstallerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
    }

    void withoutPackageKitTheUserIsTold() {
        try {
            GitInstaller::install();
            QFAIL("no error");
        } catch (const Error& error) {
            QVERIFY(error.errorDescription().contains(QStringLiteral("package manager")));
        }
    }

    void asksPackageKitForGit() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        FakePackageKit fake;
        // The object is registered before the name, so a caller that sees the service on the bus
        // also finds its object.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/PackageKit"), &fake,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.PackageKit")));
        QSignalSpy spy(&fake, &FakePackageKit::called);
        GitInstaller::install();
        QVERIFY(spy.wait(5000));
        QCOMPARE(fake.requested, QStringList{QStringLiteral("git")});
        bus.unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"));
    }
};

CORVASK_TEST_MAIN(GitInstallerTest)
#include "test_git_installer.moc"
