#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/rebase_preview.h"

#include <QPointer>
#include <optional>

namespace corvask {

class RepositoryState;

// Rebases the current branch onto another branch, after showing what it replays and what comes in
// underneath; or hands the rebase to the worktree's agent.
class RebaseSheet : public OperationSheet {
    Q_OBJECT

  public:
    RebaseSheet(RepositoryState* model, QString target, SheetDismiss dismiss, QWidget* parent = nullptr);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void rebase();
    void askAgent();

    RepositoryPointer model;
    QString target;
    std::optional<RebasePreview> preview;
    int uncommitted = 0;
    bool loaded = false;
    bool working = false;
};

} // namespace corvask
