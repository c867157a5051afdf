#pragma once

#include "app/model/window_hooks.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

namespace corvask {

class RepositoryModel;

// The warning bar at the top of the review column while review hides the terminal and an agent
// waits for permission: it names the agent, and a click anywhere on it brings that session's
// terminal back.
class PermissionBar : public QAbstractButton {
    Q_OBJECT

  public:
    PermissionBar(RepositoryModel* model, QWidget* parent = nullptr);

    // The agent's name by the session's kind: "Claude Code", "Codex" or "Shell".
    static QString agentName(const QString& kind);
    // The session the bar is for: one whose agent waits, while review hides the terminal.
    static std::optional<AwaitingSession> shownSession(RepositoryModel* model);

    const std::optional<AwaitingSession>& session() const { return m_session; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    static QCoro::Task<> showSession(QUuid id);

    QPointer<RepositoryModel> m_model;
    std::optional<AwaitingSession> m_session;
};

} // namespace corvask
