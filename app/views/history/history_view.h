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
// detail, side by side in a split the user can drag. The columns are built when the pane first
// shows or one is asked for, as a window opens on its sessions and changes; its sheets show from
// the start.
class HistoryView : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryView(RepositoryState& model, QWidget* parent = nullptr);

    // The columns, made when first shown or asked for.
    BranchesColumn* branches() const;
    HistoryLog* log() const;
    // Puts the detail column in its place; the pane takes ownership.
    void setDetail(QWidget* detail);
    QWidget* detail() const;
    // Shows the history model's sheet over the pane.
    BranchSheetPresenter* sheets() const { return m_sheets; }

    void setVisible(bool visible) override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The width at which the log gets its preferred width beside the detail at its least.
    int preferredWidth() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    HistoryView& built() const;
    void buildColumns();
    void keepTabOrder();
    bool showsBranches() const;
    void showBranches(bool shows);
    CommitDetail* makeDetail();

    RepositoryState& m_model;
    QSplitter* m_split = nullptr;
    BranchesColumn* m_branches = nullptr;
    HistoryLog* m_log = nullptr;
    QWidget* m_detail = nullptr;
    BranchSheetPresenter* m_sheets;
};

} // namespace corvask
