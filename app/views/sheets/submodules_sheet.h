#pragma once

#include "app/views/sheets/sheet_buttons.h"
#include "kit/history/submodule.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace corvask {

class DoneButton;
class RepositoryState;
class Spinner;
class TokenLabel;

// The submodules of the selected worktree with their state against the recorded commit, and one
// action that checks them all out there. The sheet stays open through the update.
class SubmodulesSheet : public QWidget {
    Q_OBJECT

  public:
    SubmodulesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent = nullptr);

    // None until the first listing returns.
    const std::optional<QList<Submodule>>& submodules() const { return m_submodules; }
    bool working() const { return m_working; }
    QPushButton* updateButton() const { return m_update; }
    DoneButton* doneButton() const { return m_done; }
    // The shown state text of each row, in order.
    QStringList stateTexts() const;

    static QString stateText(Submodule::State state);

  private:
    static QCoro::Task<QList<Submodule>> list(RepositoryState* model);
    static QCoro::Task<> loadList(QPointer<SubmodulesSheet> sheet, RepositoryState* model);
    static QCoro::Task<> updateAll(QPointer<SubmodulesSheet> sheet, RepositoryState* model);
    void showList(QList<Submodule> submodules);
    void setWorking(bool working);

    RepositoryState& m_model;
    std::optional<QList<Submodule>> m_submodules;
    bool m_working = false;
    Spinner* m_loading;
    TokenLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_updateRow;
    QPushButton* m_update;
    DoneButton* m_done;
};

} // namespace corvask
