#pragma once

#include "app/views/sheets/confirmation_sheet.h"
#include "kit/history/branch_ref.h"

#include <QList>
#include <QSet>

class QCheckBox;
class QPushButton;

namespace corvask {

class HistoryModel;
class RepositoryState;

// Deletes, in one go and without force, the local branches already merged into the history's base.
// The candidates are chosen once, when the sheet is made, and all ticked; branches that are current,
// the base itself or checked out in any worktree are never offered. Return never deletes.
class CleanUpBranchesSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    CleanUpBranchesSheet(RepositoryState& model, const HistoryModel& history, SheetDismiss dismiss,
                         QWidget* parent = nullptr);

    const QList<BranchRef>& candidates() const { return m_candidates; }
    const QSet<QString>& chosen() const { return m_chosen; }
    QCheckBox* box(const QString& name) const;
    QPushButton* deleteButton() const { return m_delete; }

    static QList<BranchRef> candidatesOf(const RepositoryState& model, const HistoryModel& history);

  private:
    void showTitle();
    void update();
    QWidget* row(const BranchRef& ref);

    RepositoryState& m_model;
    const HistoryModel& m_history;
    QList<BranchRef> m_candidates;
    QSet<QString> m_chosen;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_delete;
};

} // namespace corvask
