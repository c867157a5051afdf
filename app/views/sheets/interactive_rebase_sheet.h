#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "app/views/sheets/rebase_row.h"

#include <QPointer>
#include <optional>

class QListView;

namespace corvask {

class RepositoryState;
class RebasePlanModel;
class TokenLabel;

// Rewrites the commits after a base: each becomes a row to reorder by dragging and to pick, reword,
// squash, fix up or drop, then the plan runs as an interactive rebase or goes to the agent.
class InteractiveRebaseSheet : public OperationSheet {
    Q_OBJECT

  public:
    using Row = RebasePlanRow;
    static constexpr int width = 620;
    // The most commits the sheet lists; a longer range is refused rather than cut.
    static constexpr int rowLimit = 200;

    InteractiveRebaseSheet(RepositoryState* model, Commit base, SheetDismiss dismiss,
                           QWidget* parent = nullptr);

    const QList<Row>& rows() const { return m_rows; }
    bool loaded() const { return m_loaded; }
    QListView* list() const { return m_list; }
    // Changes the action of a row; the plan is kept valid.
    void setAction(int row, RebaseStep::Action action);
    void setMessage(int row, const QString& message);
    // What a drag does: the rows at `from` move before the row `to`.
    void moveRows(int from, int count, int to);
    // For the plan's list model: the rows move in the plan, and their views follow the new order.
    void reorder(int from, int count, int to);
    void showRowViews();
    // Alt+Up and Alt+Down on the list: the row moves one place and stays the current one.
    void moveByKeyboard(int row, int step);

    // The index of the first row that is not dropped; squash and fixup cannot stand there.
    static int firstKept(const QList<Row>& rows);
    // Turns a squash or fixup on the first kept row into a pick.
    static void normalize(QList<Row>& rows);
    static QString summary(const QList<Row>& rows);
    static QList<RebaseStep> steps(const QList<Row>& rows);
    static QString planLine(const Row& row);
    static QString plan(const QString& branch, const QString& baseShortHash, const QString& worktreeShown,
                        const QList<Row>& rows);
    static int listHeight(qsizetype rows);

  protected:
    void build(QVBoxLayout* stack) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> load();
    void rebase();
    void askAgent();
    void showRows();

    RepositoryPointer m_model;
    Commit m_base;
    QList<Row> m_rows;
    bool m_loaded = false;
    bool m_headHasBase = false;
    std::optional<int> m_commitsAfterBase;
    bool m_working = false;
    RebasePlanModel* m_plan;
    QListView* m_list = nullptr;
    TokenLabel* m_summary = nullptr;
};

} // namespace corvask
