// The hot key where no program may grab keys: bound through a stand-in for the desktop portal's
// global shortcuts on the test's private session bus.
#include "app/platform/portal_hot_key.h"
#include "app/sessions/global_hot_key.h"
#include "app/shell/switcher_hot_key_row.h"

#include "support/isolation.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMutex>
#include <QTest>
#include <QThread>

using namespace corvask;

// The D-Bus structure for one shortcut, an id and its property map. Both streaming operators must
// keep the fields in this order, because the order is the wire format.
struct FakeShortcut {
    QString id;
    QVariantMap properties;
};

// The begin and end calls make the two fields one structure, (sa{sv}). Without them the string and
// the map would be written as separate values and no longer match what the reader below expects.
QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(FakeShortcut)

namespace {

// The portal's side of the conversation, answering on a connection and thread of its own (a
// blocking call from the main thread could not be answered on the main thread).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

  public:
    uint version() const { return 1; }

    // Guards the four fields below: the slots use them on the portal's thread while the test reads
    // them, or sets bindAnswer, on the main thread.
    QMutex lock;
    QStringList calls;
    QString session;
    QList<FakeShortcut> shortcuts;
    uint bindAnswer = 0; // 1: the user cancelled the portal's question

  public Q_SLOTS:
    // Answers in two parts, as the portal does: the return value only names a request object, and
    // the session handle follows in that request's Response signal. Here the signal is sent before
    // the method returns, so a caller that starts listening only after the reply would miss it. It
    // has to work out the request path from its own token beforehand.
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        const QString request = requestPath(options);
        {
            QMutexLocker hold(&lock);
            calls << QStringLiteral("CreateSession");
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/x/") +
                      options.value(QStringLiteral("session_handle_token")).toString();
        }
        respond(request, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }
    // Records which session the call named, so the test can tell that the shortcuts were bound to
    // the session just created. The list replaces the previous one, so it holds only the latest
    // binding.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle, const QList<FakeShortcut>& bound,
                                  const QString&, const QVariantMap& options) {
        const QString request = requestPath(options);
        {
            QMutexLocker hold(&lock);
            calls << QStringLiteral("BindShortcuts ") + sessionHandle.path();
            shortcuts = bound;
        }
        // QMutex is not recursive, so the block above has to release it before it is taken again
        // here. It is needed for bindAnswer, which the test changes from the main thread.
        QMutexLocker hold(&lock);
        respond(request, {}, bindAnswer);
        return QDBusObjectPath(request);
    }

  private:
    // Builds the path the caller can predict: its unique bus name without the colon and with dots
    // as underscores, then its token. Sender ":1.42" with token "t1" gives ".../request/1_42/t1".
    // message() is valid only while a D-Bus call is being handled, so this may be called only from
    // the slots.
    QString requestPath(const QVariantMap& options) const {
        QString sender = message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
               options.value(QStringLiteral("handle_token")).toString();
    }
    // Code 0 means success. Like requestPath, this works only inside a D-Bus call, since
    // connection() refers to the call in progress.
    void respond(const QString& request, const QVariantMap& results, uint code = 0) {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        connection().send(response);
    }
};

} // namespace

class GlobalHotKeyPortalTest : public QObject {
    Q_OBJECT

    QThread thread;
    FakePortal* portal = nullptr;
    std::optional<QDBusConnection> portalBus;

  private Q_SLOTS:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        // Both types must be registered before the object is exported, since QtDBus cannot offer
        // BindShortcuts while its list argument is an unknown type.
        qDBusRegisterMetaType<FakeShortcut>();
        qDBusRegisterMetaType<QList<FakeShortcut>>();
        thread.start();
        portal = new FakePortal;
        portal->moveToThread(&thread);
        // A second, named connection gives the portal its own unique name on the bus, so the code
        // under test talks to it as to another process.
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(portalBus->registerObject(PortalHotKey::path, portal,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
        // The name is claimed after the object is registered, so whoever finds the service also
        // finds the object.
        QVERIFY(portalBus->registerService(PortalHotKey::service));
    }
    // The portal lives on the other thread, so it may be deleted from here only once that thread
    // has finished. After a skipped start the pointer is still null and the delete does nothing.
    void cleanupTestCase() {
        thread.quit();
        thread.wait();
        delete portal;
    }

    void theChordIsBoundThroughThePortalAndItsActivationRunsTheAction() {
        std::optional<bool> available;
        QObject context;
        PortalHotKey::askAvailable(QDBusConnection::sessionBus(), &context,
                                   [&](bool answer) { available = answer; });
        QVERIFY(!available); // asked, not waited for
        QTRY_COMPARE_WITH_TIMEOUT(available, std::optional(true), 30000);
        int runs = 0;
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [&] { ++runs; }));
        // Registering returns before the portal has answered, so no failure here means only that
        // none is known yet; a refusal arrives later, as the next test shows.
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::none);
        QString session;
        // Waits for both calls and copies the session path under the lock, since the activations
        // below need it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QMutexLocker hold(&portal->lock);
                session = portal->session;
                return portal->calls.size() == 2;
            },
            30000));
        {
            QMutexLocker hold(&portal->lock);
            QCOMPARE(portal->calls, (QStringList{"CreateSession", "BindShortcuts " + session}));
            QCOMPARE(portal->shortcuts.size(), 1);
            QCOMPARE(portal->shortcuts[0].id, QStringLiteral("toggle-switcher"));
            QCOMPARE(portal->shortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
                     QStringLiteral("CTRL+ALT+LOGO+a"));
        }

        // Sends from the portal's own connection, so the signal's sender is the owner of the
        // service name. The path is wrapped as a QDBusObjectPath to travel as an object path and
        // not as a plain string.
        const auto activate = [&](const QString& onSession, const QString& id) {
            QDBusMessage signal = QDBusMessage::createSignal(PortalHotKey::path, PortalHotKey::interface,
                                                             QStringLiteral("Activated"));
            signal << QVariant::fromValue(QDBusObjectPath(onSession)) << id << qulonglong(1) << QVariantMap();
            portalBus->send(signal);
        };
        activate(session, QStringLiteral("toggle-switcher"));
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
        // Another program's session, or another shortcut, is not ours.
        activate(QStringLiteral("/org/freedesktop/portal/desktop/session/x/other"),
                 QStringLiteral("toggle-switcher"));
        activate(session, QStringLiteral("something-else"));
        // Sent last on the same connection, so it arrives after the two foreign activations. If
        // either of those counted, runs would end at 3 or 4; the short wait and second comparison
        // catch a count that passes through 2.
        activate(session, QStringLiteral("toggle-switcher"));
        QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 30000);
        QTest::qWait(50);
        QCOMPARE(runs, 2);

        // Releasing ends the binding: the old session's activations no longer count.
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
        activate(session, QStringLiteral("toggle-switcher"));
        // There is no event to wait for when nothing should happen, so the test gives a stray
        // activation a fixed time to arrive.
        QTest::qWait(50);
        QCOMPARE(runs, 2);
    }

    // A chord the portal does not bind is reported in the settings row, which puts the stored key back.
    void aRefusedChordIsReportedInTheRowAndNotKept() {
        GlobalHotKey::save(KeyCombo::defaultCombo());
        SwitcherHotKeyRow row;
        {
            QMutexLocker hold(&portal->lock);
            portal->bindAnswer = 1;
        }
        const KeyCombo chosen{49, KeyCombo::option | KeyCombo::command, "Space"};
        row.apply(chosen);
        // The row shows the new chord at once, while the portal's answer is still on its way; the
        // stored one returns only when the refusal comes in.
        QCOMPARE(row.combo(), std::optional(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::refused, 30000);
        QCOMPARE(row.combo(), std::optional(KeyCombo::defaultCombo()));
        QCOMPARE(GlobalHotKey::load(), std::optional(KeyCombo::defaultCombo()));
        QCOMPARE(row.warning(),
                 chosen.display() + QStringLiteral(" was not accepted by the desktop. Try another, or "
                                                   "bind corvask --toggle-switcher in its keyboard "
                                                   "settings."));
        QCOMPARE(row.caption(), *row.warning());
        {
            QMutexLocker hold(&portal->lock);
            // The portal and the shared hot key outlive this test, so both are put back for
            // whatever runs next.
            portal->bindAnswer = 0;
        }
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
    }

    // The command modifier comes out as CTRL and control as LOGO, and keys go by their keysym
    // names, so "-" becomes "minus".
    void triggersNameTheKeysAsPortalsDo() {
        const auto trigger = [](const KeyCombo& combo) {
            return PortalHotKey::trigger(combo.qtCombination().keyboardModifiers(), combo.keysymName());
        };
        QCOMPARE(trigger(KeyCombo{49, KeyCombo::option, "Space"}), QStringLiteral("ALT+space"));
        QCOMPARE(trigger(KeyCombo{96, KeyCombo::command | KeyCombo::shift, "F5"}),
                 QStringLiteral("CTRL+SHIFT+F5"));
        QCOMPARE(trigger(KeyCombo{27, KeyCombo::control, "-"}), QStringLiteral("LOGO+minus"));
    }
};

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    corvask::testing::isolate();
    GlobalHotKeyPortalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_global_hot_key_portal.moc"
