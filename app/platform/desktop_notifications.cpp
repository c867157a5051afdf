/*
 * Sends notifications as asynchronous D-Bus calls and turns the server's action signals into a Qt
 * signal. Each notify() gets its own watcher, which hands the server's id to the callback; that id
 * links a later actionInvoked() to its notification and can be passed back as replacesId.
 */
#include "app/platform/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace corvask {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus(std::move(bus)) {
    // Connecting by the well-known name makes Qt follow its owner and drop the same signal sent by
    // anyone else on the bus.
    this->bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
}

void DesktopNotifications::notify(const Notification& notification,
                                  std::function<void(std::optional<quint32>)> done) {
    // Without a bus the callback runs before notify() returns; otherwise it runs later from the
    // event loop, so callers must cope with both orders.
    if (!bus.isConnected()) {
        if (done) done(std::nullopt);
        return;
    }
    QString icon = QGuiApplication::desktopFileName();
    if (icon.isEmpty()) icon = QStringLiteral("org.corvask.Corvask");
    QVariantMap hints = notification.hints;
    // Replaces any desktop-entry hint the caller supplied.
    hints.insert(QStringLiteral("desktop-entry"), icon);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Argument order and integer types must match the Notify signature, hence the casts; the final
    // -1 leaves the display time to the server.
    call << QCoreApplication::applicationName() << uint(notification.replacesId) << icon
         << notification.summary << notification.body << notification.actions << hints << qint32(-1);
    // The watcher is a child of this object, so destroying the object before the answer means the
    // callback is not called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (!done) return;
                if (reply.isError())
                    done(std::nullopt);
                else
                    done(quint32(reply.value()));
            });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    Q_EMIT actionInvoked(quint32(id), action);
}

} // namespace corvask
