#pragma once

#include "app/model/repository_model.h"
#include "app/views/sheets/operation_sheet.h"

#include <QPointer>
#include <optional>

class QDialog;

namespace corvask {

// Shows which commits of the upstream a force push removes, then pushes with a lease on the
// upstream tip it showed.
class ForcePushSheet : public OperationSheet {
    Q_OBJECT

  public:
    static constexpr int width = 500;

    ForcePushSheet(RepositoryModel* model, SheetDismiss dismiss, QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryModel* model, QWidget* window);

    static QString explanation(const QString& upstream, const QString& branch, int dropped);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void push();

    QPointer<RepositoryModel> model;
    std::optional<RepositoryModel::IncomingCommits> dropped;
    bool failed = false;
    bool working = false;
};

} // namespace corvask
