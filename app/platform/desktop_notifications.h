#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace corvask {

// The desktop's notification server (org.freedesktop.Notifications on the session bus): shows
// notifications and reports clicks on their actions. Calls never block; without a server nothing
// shows and nothing is reported.
class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    struct Notification {
        quint32 replacesId = 0; // the server's id of the notification this one takes the place of
        QString summary;        // plain text
        QString body;           // markup: escape what comes from outside
        QStringList actions;    // pairs of key and label; "default" is a click on the notification
        QVariantMap hints;
    };

    explicit DesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    // Sends the notification; `done` gets the server's id for it, or none when it was not shown.
    void notify(const Notification& notification, std::function<void(std::optional<quint32> id)> done);

  Q_SIGNALS:
    // Only the server that owns the name is heard.
    void actionInvoked(quint32 id, const QString& action);

  private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);

  private:
    QDBusConnection bus;
};

} // namespace corvask
