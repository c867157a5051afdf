#pragma once

#include "app/model/commit_selection.h"
#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"

#include <QPointer>
#include <optional>

namespace corvask {

class RepositoryState;

// Copies chosen commits onto the current branch (cherry-pick) or undoes them on it (revert), after
// saying what changes, where git expects conflicts, and how the result lands.
class CommitOperationSheet : public OperationSheet {
    Q_OBJECT

  public:
    // How the result lands: one new commit for all, one per commit, or staged without a commit.
    enum class Landing : quint8 { combined, separately, uncommitted };

    CommitOperationSheet(RepositoryState* model, CommitOperation operation, CommitSelection selection,
                         SheetDismiss dismiss, QWidget* parent = nullptr);

    Landing landing() const { return m_landing; }
    void setLanding(Landing landing);
    bool loaded() const { return m_loaded; }

    static bool rangeHasMerge(const CommitSelection& selection);
    static bool canRun(CommitOperation operation, const CommitSelection& selection,
                       std::optional<bool> headHasIt);
    static QString title(CommitOperation operation, const CommitSelection& selection, const QString& branch);
    static QString description(CommitOperation operation, const CommitSelection& selection,
                               const QString& branch);
    // What the sheet says when there is nothing to do.
    static QString nothingToDo(CommitOperation operation, const CommitSelection& selection,
                               const QString& branch);
    // The landings offered, in order, with their texts.
    static QList<std::pair<Landing, QString>> landings(CommitOperation operation,
                                                       const CommitSelection& selection);
    static QList<FactLine> facts(CommitOperation operation, const CommitSelection& selection,
                                 const CommitOperationPreview& preview, qsizetype uncommitted,
                                 bool agentAtWork);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void run();
    void askAgent();

    RepositoryPointer m_model;
    CommitOperation m_operation;
    CommitSelection m_selection;
    std::optional<CommitOperationPreview> m_preview;
    QStringList m_uncommitted;
    std::optional<bool> m_headHasIt;
    bool m_loaded = false;
    Landing m_landing = Landing::combined;
    bool m_working = false;
};

} // namespace corvask
