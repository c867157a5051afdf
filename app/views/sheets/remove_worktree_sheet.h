#pragma once

#include "app/model/repository_pointer.h"
#include "app/model/worktree_operations.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/git/worktree.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QDialog;

namespace corvask {

class RepositoryState;

// Confirms removing a linked worktree once the model has said nothing stands in the way, offering
// to delete its branch with it.
class RemoveWorktreeSheet : public OperationSheet {
    Q_OBJECT

  public:
    static constexpr int width = 480;

    RemoveWorktreeSheet(RepositoryState* model, Worktree worktree, SheetDismiss dismiss,
                        QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryState* model, Worktree worktree, QWidget* window);

    const std::optional<WorktreeOperations::RemovalCheck>& check() const { return m_check; }
    bool deleteBranch() const { return m_deleteBranch; }

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void remove();

    RepositoryPointer m_model;
    Worktree m_worktree;
    std::optional<WorktreeOperations::RemovalCheck> m_check;
    bool m_deleteBranch = false;
    bool m_working = false;
};

} // namespace corvask
