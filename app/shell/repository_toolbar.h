#pragma once

#include <QHash>
#include <QPointer>
#include <QToolBar>
#include <optional>
#include <qcoro/qcorotask.h>

class QMenu;

namespace corvask {

class RepositoryModel;
class SegmentedControl;
class Spinner;
class ToolbarButton;
class WindowState;

// The toolbar of a repository window: the worktree menu, then the review mode switches, the diff
// layout, fetch, pull and push (or sync and force push when the branch has diverged) and the
// terminal and review toggles. It keeps nothing of its own and is rebuilt whenever what it reads
// changes; items are shown or left out, never disabled, unless nothing is behind them yet.
class RepositoryToolbar : public QToolBar {
    Q_OBJECT

  public:
    RepositoryToolbar(RepositoryModel* model, WindowState* state, QWidget* parent = nullptr);

    // A worktree's line in the menu: its title, then what its agent does, an unread round and its
    // notes, those present joined by " · ".
    static QString rowText(const QString& title, const std::optional<QString>& agentState,
                           std::optional<qint64> unreadRound, qsizetype noteCount);

    ToolbarButton* worktreeButton() const { return m_worktree; }
    QMenu* worktreeMenu() const { return m_worktreeMenu; }
    SegmentedControl* picker() const { return m_picker; }
    ToolbarButton* splitToggle() const { return m_split; }
    Spinner* busyIndicator() const { return m_busy; }
    ToolbarButton* fetchButton() const { return m_fetch; }
    ToolbarButton* syncButton() const { return m_sync; }
    ToolbarButton* forcePushButton() const { return m_forcePush; }
    ToolbarButton* pullButton() const { return m_pull; }
    ToolbarButton* pushButton() const { return m_push; }
    ToolbarButton* terminalToggle() const { return m_terminal; }
    ToolbarButton* reviewToggle() const { return m_review; }
    // Whether the item is part of the toolbar now (whatever the window's own visibility).
    bool shows(QWidget* item) const;
    // The items shown, left to right.
    QList<QWidget*> shownItems() const;

    void rebuild();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void add(QWidget* item);
    void rebuildWorktreeMenu();
    void toggleReview();

    QPointer<RepositoryModel> m_model;
    QPointer<WindowState> m_state;
    QHash<QWidget*, QAction*> m_items;
    QList<QWidget*> m_order;
    ToolbarButton* m_worktree = nullptr;
    QMenu* m_worktreeMenu = nullptr;
    // Each worktree's unresolved notes, until the record changes.
    std::optional<QHash<QString, qsizetype>> m_noteCounts;
    SegmentedControl* m_picker = nullptr;
    ToolbarButton* m_split = nullptr;
    Spinner* m_busy = nullptr;
    ToolbarButton* m_fetch = nullptr;
    ToolbarButton* m_sync = nullptr;
    ToolbarButton* m_forcePush = nullptr;
    ToolbarButton* m_pull = nullptr;
    ToolbarButton* m_push = nullptr;
    ToolbarButton* m_terminal = nullptr;
    ToolbarButton* m_review = nullptr;
};

} // namespace corvask
