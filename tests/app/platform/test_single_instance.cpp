/*
 * Checks how SingleInstance filters the addresses it is given, claims its name on the session bus,
 * and turns calls of the org.freedesktop.Application interface into signals. One test feeds
 * addresses straight to localFolders; the other lets two bus connections compete for the name and
 * sends calls from a third. Caller and receiver share one thread, so calls go out asynchronously
 * and the waits on the signal spies run the event loop that delivers them.
 */
#include "app/platform/single_instance.h"
#include "support/isolation.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>

using namespace corvask;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    // Calls the running instance from a connection of its own, without blocking this thread.
    static void callFromAnotherClient(const QString& method, const QVariantList& arguments) {
        // Qt hands back the existing connection when the name is already known, so repeated calls
        // come from the same client.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other-client"));
        QDBusMessage message =
            QDBusMessage::createMethodCall(SingleInstance::serviceName, SingleInstance::objectPath,
                                           QStringLiteral("org.freedesktop.Application"), method);
        message.setArguments(arguments);
        // The reply is not awaited: a blocking call would wait for an answer that this same thread
        // has to give.
        other.asyncCall(message);
    }

  private Q_SLOTS:
    void openTakesLocalFoldersOnly_data() {
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("local") << QStringList{QStringLiteral("file:///home/al/src")}
                               << QStringList{QStringLiteral("/home/al/src")};
        // Escapes are decoded as UTF-8: %20 becomes a space, and the two bytes C3 A9 become the
        // one letter é.
        QTest::newRow("escaped") << QStringList{QStringLiteral("file:///tmp/a%20b/%C3%A9")}
                                 << QStringList{QStringLiteral("/tmp/a b/é")};
        // A file address that names a host is not local either. Rejected entries, the empty string
        // among them, leave no gap in the result.
        QTest::newRow("other schemes and hosts")
            << QStringList{QStringLiteral("https://example.com/repo"), QStringLiteral("file://server/share"),
                           QStringLiteral("sftp://host/x"), QStringLiteral("relative/path"), QString()}
            << QStringList{};
        QTest::newRow("mixed, in order")
            << QStringList{QStringLiteral("file:///b"), QStringLiteral("smb://x/y"),
                           QStringLiteral("file:///a")}
            << QStringList{QStringLiteral("/b"), QStringLiteral("/a")};
    }
    void openTakesLocalFoldersOnly() {
        QFETCH(QStringList, uris);
        QFETCH(QStringList, folders);
        QCOMPARE(SingleInstance::localFolders(uris), folders);
    }

    void theFirstOwnsTheNameAndAnswersTheApplicationInterface() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (run under dbus-run-session)");
        SingleInstance first(bus);
        QVERIFY(first.becomePrimary());
        // The bus gives a name to a connection, not to an object, so the rival instance needs a
        // connection of its own to be refused.
        QDBusConnection secondBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        SingleInstance second(secondBus);
        QVERIFY(!second.becomePrimary());

        QSignalSpy opened(&first, &SingleInstance::openRequested);
        QSignalSpy activated(&first, &SingleInstance::activateRequested);
        QSignalSpy actions(&first, &SingleInstance::actionRequested);
        callFromAnotherClient(QStringLiteral("Open"), {QStringList{QStringLiteral("file:///srv/one"),
                                                                   QStringLiteral("file:///srv/two")},
                                                       QVariantMap()});
        QVERIFY(opened.wait(10000));
        QCOMPARE(opened[0][0].toStringList(),
                 (QStringList{QStringLiteral("/srv/one"), QStringLiteral("/srv/two")}));

        // Nothing local to open only brings the program forward.
        callFromAnotherClient(QStringLiteral("Open"),
                              {QStringList{QStringLiteral("https://x/y")}, QVariantMap()});
        // The wait ends only with a new emission, so this Open and the Activate after it must each
        // bring one.
        QVERIFY(activated.wait(10000));
        callFromAnotherClient(QStringLiteral("Activate"), {QVariantMap()});
        QVERIFY(activated.wait(10000));
        callFromAnotherClient(
            QStringLiteral("ActivateAction"),
            {QStringLiteral("toggle-switcher"), QVariant::fromValue(QVariantList()), QVariantMap()});
        QVERIFY(actions.wait(10000));
        QCOMPARE(actions[0][0].toString(), QStringLiteral("toggle-switcher"));
        // Still one: the Open that held only a web address must not have emitted openRequested,
        // not even with an empty list.
        QCOMPARE(opened.size(), 1);
        // The shared session connection outlives this test, so the name is given back by hand.
        bus.interface()->unregisterService(SingleInstance::serviceName);
    }
};

CORVASK_TEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
