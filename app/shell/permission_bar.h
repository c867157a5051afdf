#pragma once

#include "kit/sessions/session_kind.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUuid>
#include <optional>

namespace corvask {

class RepositoryModel;

// A session whose agent waits for a permission answer: what the permission bar shows of it.
struct AwaitingSession {
    QUuid id;
    SessionKind kind;

    friend bool operator==(const AwaitingSession&, const AwaitingSession&) = default;
};

// The warning bar at the top of the review column while review hides the terminal and an agent
// waits for permission: it names the agent, and a click anywhere on it brings that session's
// terminal back.
class PermissionBar : public QAbstractButton {
    Q_OBJECT

  public:
    PermissionBar(RepositoryModel* model, QWidget* parent = nullptr);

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

    QPointer<RepositoryModel> m_model;
    std::optional<AwaitingSession> m_session;
};

} // namespace corvask
