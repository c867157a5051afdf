#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace corvask {

class LauncherBadge;
class TerminalSession;

// The running sessions of every window: it keeps each alive while its process runs, shows how many
// agents wait for the user on the launcher's badge, and stops them all when the program quits.
// Main thread only.
class SessionRegistry : public QObject {
    Q_OBJECT

  public:
    // Made on first use and kept for the life of the process.
    static SessionRegistry& shared();

    explicit SessionRegistry(QDBusConnection bus);
    ~SessionRegistry() override;

    // Sessions enter when their process starts and leave when it is stopped or ends.
    QHash<QUuid, std::shared_ptr<TerminalSession>> running;

    // Running sessions whose agent waits for the user's permission.
    int waitingCount() const;
    // The badge shows the waiting count, and nothing (not a zero) when none waits.
    void updateDockBadge();
    // Stops every session that runs now; each stop leaves the table itself.
    void stopAll();

  Q_SIGNALS:
    // A session's agent started waiting for permission (waiting) or finished its turn.
    void agentNotified(bool waiting, corvask::TerminalSession* session);

  private:
    std::unique_ptr<LauncherBadge> badge;
};

} // namespace corvask
