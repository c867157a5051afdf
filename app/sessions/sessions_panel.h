#pragma once

#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace corvask {

class RepositoryModel;
class SessionStore;
class SessionTab;
class TerminalSession;
struct TerminalTab;

// The sessions column of a repository window: a strip of the selected worktree's tabs (its own and
// the shared ones) with a New session menu, and below it the current tab's panes, or the launcher
// when the worktree has no tab. Every action is a call of the session store.
class SessionsPanel : public QWidget {
    Q_OBJECT

  public:
    using SessionPointer = std::shared_ptr<TerminalSession>;

    SessionsPanel(RepositoryModel& model, SessionStore& sessions, QWidget* parent = nullptr);

    // The session a tab stands for: the active one of the current tab, else its last focused, else
    // its first pane's.
    SessionPointer shownSession(const TerminalTab& tab) const;
    QList<SessionTab*> tabs() const { return m_tabWidgets; }
    QWidget* content() const { return m_content; }

    // Asks for a new name of the session's tab.
    void rename(const SessionPointer& session);
    // Asks whether to close every other tab of the worktree, and does.
    void askToCloseOthers(const TerminalTab& keep);
    void closeOtherTabs(const TerminalTab& keep);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();
    void rebuildStrip();
    void rebuildContent();
    QString worktree() const;

    RepositoryModel& m_model;
    SessionStore& m_sessions;
    QHBoxLayout* m_strip;
    QVBoxLayout* m_column;
    QList<SessionTab*> m_tabWidgets;
    QWidget* m_content = nullptr;
    // What the content shows: a tab's panes, one zoomed session, or the launcher.
    std::optional<QUuid> m_contentIdentity;
    bool m_rebuildQueued = false;
};

} // namespace corvask
