#pragma once

#include <QWidget>

class QSplitter;

namespace corvask {

class BranchesColumn;
class CommitDetail;
class BranchSheetPresenter;
class HistoryLog;
class RepositoryState;

// The history pane: the branches column (while shown), the log column and the selected commit's
// detail, side by side in a split the user can drag.
class HistoryView : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryView(RepositoryState& model, QWidget* parent = nullptr);

    BranchesColumn* branches() const { return m_branches; }
    HistoryLog* log() const { return m_log; }
    // Puts the detail column in its place; the pane takes ownership.
    void setDetail(QWidget* detail);
    QWidget* detail() const { return m_detail; }
    // Shows the history model's sheet over the pane.
    BranchSheetPresenter* sheets() const { return m_sheets; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The width at which the log gets its preferred width beside the detail at its least.
    int preferredWidth() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showBranches(bool shows);
    CommitDetail* makeDetail();

    RepositoryState& m_model;
    QSplitter* m_split;
    BranchesColumn* m_branches;
    HistoryLog* m_log;
    QWidget* m_detail;
    BranchSheetPresenter* m_sheets;
};

} // namespace corvask
