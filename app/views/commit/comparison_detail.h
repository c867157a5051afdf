#pragma once

#include "app/model/commit_selection.h"
#include "app/model/repository_pointer.h"
#include "app/views/common/commit_actions.h"
#include "kit/history/commit_comparison.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;

namespace corvask {

class CommitDiffView;
class DetailHeaderBar;
class HistoryModel;
class RepositoryState;

// The detail pane while two commits are compared: which two and in which direction, how many commits
// lie between them and how many files differ, the commits of the range when one end descends from the
// other, and the diff from the one end to the other, file by file. Its bar holds the range's actions,
// Swap and Done. It follows the history model's comparison ends and comparison.
class ComparisonDetail : public QWidget {
    Q_OBJECT

  public:
    // Commit rows listed before the rest are summed up.
    static constexpr int listedCommits = 20;

    ComparisonDetail(RepositoryState* model, QWidget* parent = nullptr);

    void setActions(CommitActions actions) { m_actions = std::move(actions); }

    // The range the range actions work on: none until the comparison holds commits between its ends.
    static std::optional<CommitSelection> rangeSelection(const std::optional<CommitComparison>& comparison,
                                                         const Commit& from, const Commit& to);
    // Whether the comparison runs from the newer end back to the older one.
    static bool readsBackwards(const CommitComparison& comparison, const Commit& from);
    static QString headline(const CommitComparison& comparison);
    // The warning under the headline, or none.
    static std::optional<QString> note(const CommitComparison& comparison, const Commit& from,
                                       const Commit& to);
    static QString failure();

    CommitDiffView* diffView() const { return m_diff; }
    // The bar's buttons by title, or null when not shown.
    QPushButton* button(const QString& title) const;

  private:
    void refresh();
    void rebuildBar();
    QWidget* summary(const CommitComparison& comparison);
    QString branchName() const;

    RepositoryPointer m_model;
    QPointer<HistoryModel> m_history;
    CommitActions m_actions;
    DetailHeaderBar* m_bar;
    CommitDiffView* m_diff;
};

} // namespace corvask
