#pragma once

#include "app/shell/repository_window_layout.h"

#include <QMainWindow>
#include <QPointer>
#include <optional>

class QLabel;
class QSplitter;

namespace corvask {

class WindowHost;
class DiffArea;
class RepositoryModel;
class RepositoryToolbar;
class RepositoryWindowSheets;
class ReviewWidthKeeper;
class Toasts;
class WindowState;
struct Worktree;

// The window of one repository: the bisect bar over a row of resizable columns (sessions,
// history, sidebar, review column), which show by the model's review, terminal and history flags.
// Every window of a repository shows the same model.
class RepositoryWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr QSize defaultSize{1440, 900};
    // Kept free under the window for its title bar until the frame is known.
    static constexpr int frameAllowance = 40;

    RepositoryWindow(const QString& root, RepositoryModel* model, WindowHost* host,
                     QWidget* parent = nullptr);

    QString root() const { return m_root; }
    RepositoryModel* model() const;

    RepositoryWindowLayout::Columns shownColumns() const;
    QString subtitle() const;

    // The columns in their order in the split view.
    QWidget* sessionsColumn() const { return m_sessions; }
    QWidget* historyColumn() const { return m_history; }
    QWidget* sidebarColumn() const { return m_sidebar; }
    QWidget* reviewColumn() const { return m_review; }
    QWidget* bisectBar() const { return m_bisect; }
    DiffArea* diff() const { return m_diffArea; }
    QSplitter* splitter() const { return m_split; }

    // The window's own state, its toolbar, the toasts over its content, its alerts and sheets, and
    // the keeper of the review layout's widths.
    WindowState* windowState() const { return m_state; }
    RepositoryToolbar* toolbar() const { return m_toolbar; }
    Toasts* toasts() const { return m_toasts; }
    RepositoryWindowSheets* sheets() const { return m_sheets; }
    ReviewWidthKeeper* widthKeeper() const { return m_widthKeeper; }

    // The worktree's branch ("detached" without one), then " (main worktree)", or " · " and the
    // folder's name for a linked worktree.
    static QString worktreeTitle(const Worktree& worktree);
    // The review toggle's help: close while reviewing, else the unread round or the plain offer.
    static QString reviewHelp(bool isReviewing, std::optional<qint64> unreadRound);

    // Its size, place and maximised state, kept for the repository until its window next opens;
    // and given back there before it shows, on a screen that is still there. Qt's restoreGeometry
    // gives up on a screen of another size, which is when a place most needs moving.
    void keepPlace() const;
    void takeKeptPlace();
    // The model was started before the window was built, which takes a while: the window's first
    // show does not start it again.
    void takeStartedModel();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The default size, as far as the screen's available area takes it.
    QSize openingSize() const;
    void keepWithinScreen();
    void buildMenus();
    // The toolbar, toasts, alerts, sheets and width keeper.
    void buildChrome();
    QWidget* buildReviewColumn();
    void updateFromModel();
    void updateTitle();

    QString m_root;
    QPointer<RepositoryModel> m_model;
    QPointer<WindowHost> m_host;
    bool m_shownOnce = false;
    bool m_modelStarted = false;
    // The size the window was made with; one given to it since (a kept or a test's size) stands.
    QSize m_openingSize;
    QWidget* m_bisect = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_sessions = nullptr;
    QWidget* m_history = nullptr;
    QWidget* m_sidebar = nullptr;
    QWidget* m_review = nullptr;
    QWidget* m_permissionBar = nullptr;
    QWidget* m_findBar = nullptr;
    DiffArea* m_diffArea = nullptr;
    WindowState* m_state = nullptr;
    RepositoryToolbar* m_toolbar = nullptr;
    Toasts* m_toasts = nullptr;
    RepositoryWindowSheets* m_sheets = nullptr;
    ReviewWidthKeeper* m_widthKeeper = nullptr;
};

} // namespace corvask
