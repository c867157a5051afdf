#pragma once

#include "kit/history/stash.h"

#include <QWidget>

class QLabel;
#include <optional>

class QPushButton;
class QToolButton;

namespace corvask {

class CommitDiffView;
class DetailHeaderBar;
class HistoryModel;
class RepositoryState;
class TokenLabel;
class TokenPanel;

// The detail column while a stash is selected: its ref with Apply, Pop and the sheet actions, the
// message, where it was made (with a warning when that is not the current branch), and its changes
// and untracked files as diffs. Follows the history model's selected stash and its contents.
class StashDetail : public QWidget {
    Q_OBJECT

  public:
    StashDetail(RepositoryState& model, HistoryModel& history, QWidget* parent = nullptr);

    // "Made on <branch> · <relative date>".
    static QString madeOnText(const Stash& stash, const QDateTime& now);
    // The warning about applying the stash on another branch, or empty when it was made here (or on a
    // detached HEAD).
    static QString warningText(const Stash& stash, const std::optional<QString>& current);

    QString title() const;
    QString warning() const;
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* popButton() const { return m_pop; }
    QToolButton* menuButton() const { return m_more; }
    CommitDiffView* diffView() const { return m_diff; }

  private:
    void showStash();
    void showContents();
    void apply(bool pop);

    RepositoryState& m_model;
    HistoryModel& m_history;
    std::optional<Stash> m_stash;
    DetailHeaderBar* m_bar;
    QLabel* m_ref;
    QPushButton* m_apply;
    QPushButton* m_pop;
    QToolButton* m_more;
    CommitDiffView* m_diff;
    TokenLabel* m_message = nullptr;
    TokenLabel* m_madeOn = nullptr;
    TokenPanel* m_warningBox = nullptr;
    TokenLabel* m_warning = nullptr;
};

} // namespace corvask
