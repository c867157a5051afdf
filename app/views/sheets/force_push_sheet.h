#pragma once

#include "app/model/branch_operations.h"
#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"

#include <QPointer>
#include <optional>

class QDialog;

namespace corvask {

class RepositoryState;

// Shows which commits of the upstream a force push removes, then pushes with a lease on the
// upstream tip it showed.
class ForcePushSheet : public OperationSheet {
    Q_OBJECT

  public:
    static constexpr int width = 500;

    ForcePushSheet(RepositoryState* model, SheetDismiss dismiss, QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryState* model, QWidget* window);

    static QString explanation(const QString& upstream, const QString& branch, int dropped);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void push();

    RepositoryPointer model;
    std::optional<BranchOperations::IncomingCommits> dropped;
    bool failed = false;
    bool working = false;
};

} // namespace corvask
