#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace corvask {

class DesktopNotifications;
class RepositoryModel;
class TerminalSession;

// Tells the user through the desktop's notifications that an agent needs permission or finished
// while corvask is in the background, and brings a clicked notification's session to the front.
// Main thread only.
class NotificationRouter : public QObject {
    Q_OBJECT

  public:
    static NotificationRouter& shared();

    // What one notification says.
    struct Content {
        QString title;
        QString body; // markup-escaped
        QVariantMap hints;
    };

    // Sessions report their agents here and clicks come back here. Once, at launch.
    void install();

    // Waiting: the agent asks for permission; else it finished its turn. Nothing while the
    // application is active or "notifyAgents" is off. A session's next notification takes the
    // place of its last one.
    void post(bool waiting, const TerminalSession& session);
    static Content content(bool waiting, const TerminalSession& session);

    // Shows the session and brings its window to the front, or opens the window again; the caller
    // does not wait.
    static void reveal(QUuid id);
    // Selects the session in its model (terminal shown, its worktree, tab and pane selected) and
    // gives the model; none when no model holds the session. Touches no window.
    static QCoro::Task<RepositoryModel*> showSession(QUuid id);

    // Tests decide; the program asks Qt.
    std::function<bool()> applicationIsActive;

  private:
    NotificationRouter();
    DesktopNotifications& server();
    void send(const QUuid& session);
    void requestAttention(const TerminalSession& session);
    void clicked(quint32 id, const QString& action);

    // Per session: the server's id of its last notification, and the one waiting for a call to end.
    struct Posted {
        std::optional<quint32> id;
        bool sending = false;
        std::optional<Content> next;
    };
    QHash<QUuid, Posted> m_posted;
    QHash<quint32, QUuid> m_sessionOfId;
    DesktopNotifications* m_server = nullptr;
    bool m_urgent = false;
    bool m_installed = false;
};

} // namespace corvask
