#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/rebase_preview.h"

#include <QPointer>
#include <optional>

class QDialog;

namespace corvask {

class RepositoryState;

// When the branch and its upstream have both moved: lists what each side has, and rebases the
// branch onto its upstream, merges the upstream in, or hands it to an agent.
class SyncSheet : public OperationSheet {
    Q_OBJECT

  public:
    static constexpr int width = 500;

    SyncSheet(RepositoryState* model, SheetDismiss dismiss, QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryState* model, QWidget* window);

    bool rebasing() const { return m_rebasing; }
    void setRebasing(bool rebasing);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void run();
    void askAgent();

    RepositoryPointer m_model;
    std::optional<RebasePreview> m_preview;
    bool m_failed = false;
    int m_uncommitted = 0;
    bool m_rebasing = true;
    bool m_working = false;
};

} // namespace corvask
