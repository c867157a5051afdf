#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"

#include <QPointer>
#include <optional>

namespace corvask {

class RepositoryState;

// Merges a branch into the selected worktree's branch, after showing what comes in and whether git
// expects conflicts; or hands the merge to the worktree's agent.
class MergeBranchSheet : public OperationSheet {
    Q_OBJECT

  public:
    MergeBranchSheet(RepositoryState* model, QString name, SheetDismiss dismiss, QWidget* parent = nullptr);

    MergeStyle style() const { return m_style; }
    void setStyle(MergeStyle style);

    // "<n> commits come in, changing <m> files: <s1>; <s2>; <s3>; and <k> more."
    static QString incomingText(const MergePreview& preview);
    static QList<std::pair<MergeStyle, QString>> styles(bool fastForward, const QString& into,
                                                        const QString& name);
    static FactLine conflictFact(const std::optional<QStringList>& conflicts, MergeStyle style);

  protected:
    void build(QVBoxLayout* stack) override;

  private:
    QCoro::Task<> load();
    void merge();
    void askAgent();

    RepositoryPointer m_model;
    QString m_name;
    std::optional<MergePreview> m_preview;
    QStringList m_uncommitted;
    bool m_loaded = false;
    bool m_working = false;
    MergeStyle m_style = MergeStyle::standard;
};

} // namespace corvask
