#pragma once

#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvask {

class RepositoryState;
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

    // The column is never narrower than this, nor than its panes need at their least.
    static constexpr int leastWidth = 360;

    SessionsPanel(RepositoryState& model, SessionStore& sessions, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

    QList<SessionTab*> tabs() const { return m_tabWidgets; }
    // The strip of tabs, which scrolls sideways when they do not fit, and its two scroll buttons.
    QScrollArea* strip() const { return m_scroll; }
    QToolButton* scrollLeftButton() const { return m_scrollLeft; }
    QToolButton* scrollRightButton() const { return m_scrollRight; }
    QWidget* content() const { return m_content; }

    // Asks for a new name of the session's tab.
    void rename(const SessionPointer& session);
    // Asks whether to close every other tab of the worktree, and does.
    void askToCloseOthers(const TerminalTab& keep);
    void closeOtherTabs(const TerminalTab& keep);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuildLater();
    void renumber();
    void revealCurrentTab();
    void updateScrollButtons();
    void scrollStrip(int direction);
    void rebuild();
    void rebuildStrip();
    void rebuildContent();
    QString worktree() const;

    RepositoryState& m_model;
    SessionStore& m_sessions;
    QHBoxLayout* m_strip;
    QScrollArea* m_scroll = nullptr;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
    // Holds the connections to the shown sessions; made anew with the strip.
    QObject* m_sessionWatch = nullptr;
    QVBoxLayout* m_column;
    QList<SessionTab*> m_tabWidgets;
    QWidget* m_content = nullptr;
    // What the content shows: a tab's panes, one zoomed session, or the launcher.
    std::optional<QUuid> m_contentIdentity;
    bool m_rebuildQueued = false;
};

} // namespace corvask
