#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/common/commit_actions.h"
#include "kit/history/commit.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
#include <functional>
#include <optional>

class QMenu;

class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace corvask {

class CommitDiffView;
class CommitMessage;
class ComparisonDetail;
class DetailHeaderBar;
class HistoryModel;
class RepositoryState;
class TokenLabel;

// The right-hand pane of the history: whatever the history model has picked. A file's history or a
// stash (their views plug in), a comparison of two commits, one commit with its bar, message, facts
// and the diff of every file it changes, or a hint to pick one. It follows the history model, so the
// log drives it by selecting commits there (or through showCommit).
class CommitDetail : public QWidget {
    Q_OBJECT

  public:
    enum class Shown { file, stash, comparison, commit, placeholder };
    // Fills the "More commit actions" menu for the commit, given the pane's new-branch and
    // new-worktree actions.
    using CommitMenu = std::function<void(QMenu* menu, const Commit& commit, std::function<void()> newBranch,
                                          std::function<void()> newWorktree)>;

    explicit CommitDetail(RepositoryState* model, QWidget* parent = nullptr);
    ~CommitDetail() override;

    void setActions(CommitActions actions);
    void setCommitMenu(CommitMenu menu) { m_menu = std::move(menu); }
    // The views shown while a file's history is open and while a stash is selected.
    void setFileDetail(QWidget* view);
    void setStashDetail(QWidget* view);

    // Selects the commit by its full hash, as a parent link does.
    void showCommit(const QString& hash);

    // "Commit", "On <base>" or "Not in <base>".
    static QString placeLabel(const Commit& commit, const HistoryModel& history);
    static QString checkOutTitle(const Commit& commit);
    static QString checkOutMessage(const std::optional<QString>& branch);

    Shown shown() const;
    // The commit shown by the commit view, or none.
    const std::optional<Commit>& commit() const { return m_commit; }
    QString title() const;
    CommitDiffView* diffView() const { return m_diff; }
    ComparisonDetail* comparison() const { return m_comparison; }
    QPushButton* reviewButton() const { return m_review; }
    QPushButton* checkOutButton() const { return m_checkOut; }
    QToolButton* menuButton() const { return m_more; }
    QString placeholderText() const;

    bool confirmsCheckOut() const { return m_confirmsCheckOut; }
    // The open check-out confirmation, or null.
    QMessageBox* checkOutConfirmation() const { return m_confirmation; }
    const std::optional<Commit>& newWorktree() const { return m_newWorktree; }
    void setNewWorktree(const std::optional<Commit>& commit);

    // The pane's two actions for the commit menu.
    void newBranch();
    void startNewWorktree();

  Q_SIGNALS:
    void confirmsCheckOutChanged();
    void newWorktreeChanged();

  private:
    void choose();
    void showSelectedCommit();
    void showDiff();
    void holdPainting();
    void releasePainting();
    void updateTitle();
    void askToCheckOut();
    void followScrollTarget();
    void fillMenu(QMenu* menu);

    RepositoryPointer m_model;
    QPointer<HistoryModel> m_history;
    CommitActions m_actions;
    CommitMenu m_menu;
    QStackedWidget* m_stack;
    QWidget* m_fileSlot;
    QWidget* m_stashSlot;
    ComparisonDetail* m_comparison;
    QWidget* m_commitView;
    TokenLabel* m_placeholder;
    DetailHeaderBar* m_bar;
    QLabel* m_place;
    QLabel* m_hash;
    QPushButton* m_review;
    QPushButton* m_checkOut;
    QToolButton* m_more;
    CommitDiffView* m_diff;
    QPointer<CommitMessage> m_message;
    QTimer* m_paintHold;
    std::optional<Commit> m_commit;
    bool m_confirmsCheckOut = false;
    QPointer<QMessageBox> m_confirmation;
    std::optional<Commit> m_newWorktree;
};

} // namespace corvask
