#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/commit.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"

#include <QPointer>
#include <optional>

namespace corvask {

class RepositoryState;

// Moves the branch of the selected worktree to a commit with one of git's three modes, after
// showing the commits it leaves and reaches and what the mode does to uncommitted changes.
class ResetSheet : public OperationSheet {
    Q_OBJECT

  public:
    ResetSheet(RepositoryState* model, Commit commit, SheetDismiss dismiss, QWidget* parent = nullptr);

    ResetMode mode() const { return m_mode; }
    void setMode(ResetMode mode);
    const std::optional<ResetPreview>& preview() const { return m_preview; }

    // The facts under the mode picker.
    static QList<FactLine> facts(const ResetPreview& preview, ResetMode mode,
                                 const std::optional<QString>& upstream, bool agentAtWork);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void reset();

    RepositoryPointer m_model;
    Commit m_commit;
    std::optional<ResetPreview> m_preview;
    bool m_loaded = false;
    ResetMode m_mode = ResetMode::mixed;
    bool m_working = false;
};

} // namespace corvask
