#pragma once

#include "app/sessions/terminal_session.h"
#include "kit/sessions/pane_axis.h"
#include "kit/sessions/pane_direction.h"
#include "kit/sessions/pane_tree.h"
#include "kit/sessions/saved_session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvask {

class RepositoryState;

// A tab of sessions: its panes hold session ids. Its first pane decides where it is shown.
struct TerminalTab {
    QUuid id;
    PaneTree<QUuid> tree;
    std::optional<QUuid> zoomed;      // the pane maximized in this tab
    std::optional<QUuid> lastFocused; // the session active in this tab when another tab was selected
};

// The terminal sessions of one repository, of all its worktrees: their tabs and panes, which session is
// selected in each worktree, the recently closed ones, and their record in the user's defaults.
//
// Worktree arguments are worktree paths. A session whose worktree is none is shared: it shows in every
// worktree. Main thread only; ids that name no session (any more) give no session, never an error.
class SessionStore : public QObject {
    Q_OBJECT
  public:
    using Saved = SavedSession;
    using SessionPointer = std::shared_ptr<TerminalSession>;

    // Restores the sessions and tabs saved for the root, none of them started (shells are when the user
    // asked for it with "startRestoredShells").
    explicit SessionStore(QString root, QObject* parent = nullptr);
    ~SessionStore() override;

    // The store behind the model's sessions; the model must have been made with
    // StoreSessionAccess's factory.
    static SessionStore& of(const RepositoryState& model);

    // --- the four collections ---
    const QList<SessionPointer>& sessions() const { return m_sessions; }
    const std::vector<TerminalTab>& tabs() const { return m_tabs; }
    const QList<Saved>& recentlyClosed() const { return m_recentlyClosed; }
    const QHash<QString, QUuid>& selected() const { return m_selected; }
    // Announced only when the map changes.
    void setSelected(const QHash<QString, QUuid>& selected);
    // Called with the worktree of an agent that finished its work (none for a shared session).
    std::function<void(const std::optional<QString>& worktree)> onAgentFinished;
    // Called with the review notes of a held request that the user dropped.
    std::function<void(const QList<QUuid>& notes)> onRequestDropped;
    QString root() const { return m_root; }

    // --- lookups ---
    SessionPointer session(const QUuid& id) const;
    // Connects the session's callbacks to this store (both held weakly) and appends it to `sessions`.
    void wire(const SessionPointer& session);
    SessionPointer focusedSession(const TerminalTab& tab) const;
    std::optional<int> tabIndex(const QUuid& sessionId) const;
    QList<SessionPointer> worktreeSessions(const QString& worktree) const;
    std::vector<TerminalTab> worktreeTabs(const QString& worktree) const;
    SessionPointer activeSession(const QString& worktree) const;
    std::optional<TerminalTab> currentTab(const QString& worktree) const;
    // The session a tab stands for in the worktree: the active one of the current tab, else its last
    // focused, else its first pane's.
    SessionPointer shownSession(const TerminalTab& tab, const QString& worktree) const;

    // --- labels ---
    // A session's label: the name the user gave it, else its terminal title.
    static QString labelOf(const TerminalSession& session);
    // The numbers that tell tabs of one label apart: the second "Shell" is "Shell 2".
    static QList<std::optional<int>> labelNumbers(const QStringList& labels);
    // The label with the number its tab carries in the worktree, as every view names the session.
    QString numberedLabel(const TerminalSession& session, const QString& worktree) const;

    // --- selection ---
    void selectTab(const TerminalTab& tab, const QString& worktree);
    // 0 to 7 pick the first to eighth tab, 8 the last.
    void selectTabNumber(int index, const QString& worktree);
    void cycleTab(int offset, const QString& worktree);
    void cyclePane(int offset, const QString& worktree);
    void focusPane(PaneDirection direction, const QString& worktree);
    void toggleZoom(const QString& worktree);

    // --- sessions and tabs ---
    SessionPointer open(SessionKind kind, const std::optional<QString>& worktree, bool start);
    // A shell beside the worktree's active session; none without one.
    SessionPointer split(PaneAxis axis, const QString& worktree, bool start);
    void close(const SessionPointer& session);
    bool canReopenClosed(const QString& worktree) const;
    SessionPointer reopenClosed(const QString& worktree, bool start);

    // --- persistence, focus, order and names ---
    void save();
    void focus(const TerminalSession& session);
    void moveTab(const QUuid& dragged, const QUuid& target, const QString& worktree);
    void shiftTab(const QUuid& tab, int offset, const QString& worktree);
    void rename(TerminalSession& session, const QString& name);

    // --- the agents of a worktree ---
    // The session that receives the worktree's requests; `leaveOut` (by id) never is.
    SessionPointer agentSession(const QString& worktree, const TerminalSession* leaveOut = nullptr) const;
    // An agent shown in the worktree (its own or shared) is busy; waiting is not working.
    bool isAgentWorking(const QString& worktree) const;
    // Waiting, else busy, of the worktree's own agents; none otherwise.
    std::optional<AgentState> worktreeAgentState(const QString& worktree) const;
    // Stops and removes the worktree's own sessions and their panes, then saves.
    void dropWorktree(const QString& worktree);

  Q_SIGNALS:
    void sessionsChanged();
    // A session's run, hook or quiet state changed, so its agent state may have.
    void agentStatesChanged();
    void tabsChanged();
    void recentlyClosedChanged();
    void selectedChanged();

  private:
    void restore();
    void setSelectedEntry(const QString& worktree, const QUuid& id);
    void removeSelectedEntry(const QString& worktree);
    SessionPointer makeSession(SessionKind kind, const std::optional<QString>& worktree,
                               std::optional<QString> conversation = std::nullopt,
                               std::optional<QString> name = std::nullopt, QUuid id = QUuid::createUuid());
    void appendTab(const QUuid& sessionId);
    // Selects the pane `target` finds from the active session in the current tab, unless it is zoomed.
    void
    moveWithinTab(const QString& worktree,
                  const std::function<std::optional<QUuid>(const PaneTree<QUuid>&, const QUuid&)>& target);

    QList<SessionPointer> m_sessions;
    std::vector<TerminalTab> m_tabs;
    QList<Saved> m_recentlyClosed;
    QHash<QString, QUuid> m_selected;
    const QString m_root;
    // Every session's record as last restored or saved here, of those closed since too.
    QHash<QUuid, Saved> m_seen;
};

} // namespace corvask
