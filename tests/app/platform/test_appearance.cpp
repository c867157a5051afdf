/*
 * Checks that Appearance takes dark or light from the desktop portal when that has a preference,
 * and from the application palette when it has none or no portal answers. The fake portal sits on
 * a second session-bus connection, so its replies and signals travel over a real bus and arrive
 * only while the event loop runs. The palette is shared by the whole process, so both tests set it
 * before they build an Appearance and end by making it light again. The first test needs the
 * portal's name to be free, and the second registers it and gives it back.
 */
#include "app/platform/appearance.h"
#include "support/widgets_test_main.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace corvask;

// Stands in for the desktop portal's settings interface, on a connection of its own.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

  public:
    // The tests below expect 1 to mean dark, 2 light, and 0 to leave the decision to the palette.
    uint scheme = 0;

    explicit FakePortal(QDBusConnection bus) : bus(bus) {}

    // Stores the value before it signals, so a Read that arrives after the signal agrees with it.
    void change(uint value) {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The explicit QDBusVariant makes the third argument travel as a D-Bus variant. A bare
        // uint would give the signal another signature.
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        bus.send(signal);
    }

  public Q_SLOTS:
    // Real portals wrap the value in one variant more than the signal does.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            // Sending the error marks the reply as handled, so the empty value returned below
            // never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such key"));
            return {};
        }
        // With scheme 1 the caller gets a variant that holds a variant that holds the uint 1, so
        // it has to unwrap twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

  private:
    QDBusConnection bus;
};

class AppearanceTest : public QObject {
    Q_OBJECT

    QDBusConnection portalBus{QStringLiteral("none")};

    // Replaces the palette of the whole application, which stands for the system's here. Only the
    // Window colour matters: 30 is near black and 240 near white.
    void setSystemPalette(bool dark) {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        QGuiApplication::setPalette(palette);
    }

  private Q_SLOTS:
    void initTestCase() {
        // A skip here skips the whole class, as no test below can work without a bus.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        // A second named connection gets its own address on the bus, so the fake looks like
        // another program to an Appearance on sessionBus().
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        QVERIFY(portalBus.isConnected());
    }

    void withoutAPortalThePaletteDecides() {
        setSystemPalette(false);
        Appearance appearance(QDBusConnection::sessionBus());
        QSignalSpy changes(&appearance, &Appearance::changed);
        // Without a portal the wait ends with the bus's error, not the limit.
        QElapsedTimer waiting;
        waiting.start();
        appearance.awaitAnswer(std::chrono::seconds(20));
        // Half of the 20 second limit is a wide margin: running into the limit would fail here,
        // while a slow bus error would not.
        QVERIFY(waiting.elapsed() < 10000);
        QVERIFY(!appearance.isDark());
        setSystemPalette(true);
        QVERIFY(appearance.isDark());
        // The spy was connected before the wait, so this one change is the switch to the dark
        // palette. The failed portal call added none.
        QCOMPARE(changes.count(), 1);
        // The portal's answer, an error, changes nothing.
        QTest::qWait(200);
        QVERIFY(!appearance.colorScheme().has_value());
        // Our own palette is not taken for the system's.
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        appearance.setApplicationPalette(light);
        QVERIFY(appearance.isDark());
        setSystemPalette(false);
    }

    void readsThePortalAndFollowsItsChanges() {
        FakePortal portal(portalBus);
        // Set before the service is registered, so the first Read already answers 1.
        portal.scheme = 1;
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
        // The name comes after the object, so a client that finds the service also finds something
        // at its path.
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        setSystemPalette(false);
        // Waiting at start-up gives the portal's answer before anything is shown.
        {
            Appearance waited(QDBusConnection::sessionBus());
            waited.awaitAnswer(std::chrono::seconds(20));
            // 99 stands for no answer yet, and no portal value in these tests equals it.
            QCOMPARE(waited.colorScheme().value_or(99), 1u);
            QVERIFY(waited.isDark());
        }
        Appearance appearance(QDBusConnection::sessionBus());
        // Connected before the event loop runs again, so the change caused by the portal's reply
        // is counted. The light palette turned dark by scheme 1 makes exactly one.
        QSignalSpy changes(&appearance, &Appearance::changed);
        QTRY_VERIFY_WITH_TIMEOUT(appearance.colorScheme().has_value(), 20000);
        QCOMPARE(*appearance.colorScheme(), 1u);
        QVERIFY(appearance.isDark());
        QCOMPARE(changes.count(), 1);

        portal.change(2);
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme().value_or(99), 2u, 20000);
        QVERIFY(!appearance.isDark());
        QCOMPARE(changes.count(), 2);

        // No preference: the palette decides again.
        setSystemPalette(true);
        // The palette is dark now, but the portal's 2 still wins.
        QVERIFY(!appearance.isDark());
        portal.change(0);
        // The fallback of 99 matters here: it tells a received 0 from no value at all.
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme().value_or(99), 0u, 20000);
        QVERIFY(appearance.isDark());

        // Other settings are not ours.
        QDBusMessage other = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                        QStringLiteral("org.freedesktop.portal.Settings"),
                                                        QStringLiteral("SettingChanged"));
        other << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("color-scheme")
              << QVariant::fromValue(QDBusVariant(uint(2)));
        const int changesBefore = changes.count();
        portalBus.send(other);
        // Both signals leave on one connection and so arrive in order: once 1 is seen, the foreign
        // signal has been handled too. Had its 2 been taken, the state would have gone from dark
        // to light and back, which is two changes. Going from dark by palette to dark by portal is
        // none.
        portal.change(1);
        QTRY_COMPARE_WITH_TIMEOUT(appearance.colorScheme().value_or(99), 1u, 20000);
        QVERIFY(appearance.isDark());
        QCOMPARE(changes.count(), changesBefore);

        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        setSystemPalette(false);
    }
};

CORVASK_WIDGETS_TEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
