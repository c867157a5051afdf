#pragma once

#include "app/views/sheets/reflog_list.h"
#include "app/views/sheets/sheet_buttons.h"
#include "kit/history/reflog_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace corvask {

class DoneButton;
class HistoryModel;
class HistoryState;
class Spinner;
class TokenLabel;

// Every place HEAD of the selected worktree has been, newest first; from an entry the user puts a
// branch there or resets the current branch to it.
class ReflogSheet : public QWidget {
    Q_OBJECT

  public:
    ReflogSheet(HistoryState& state, HistoryModel& history, SheetDismiss dismiss, QWidget* parent = nullptr);

    // None while loading.
    const std::optional<QList<ReflogEntry>>& entries() const { return m_entries; }
    ReflogList* list() const { return m_list; }
    TokenLabel* emptyText() const { return m_empty; }
    DoneButton* doneButton() const { return m_done; }

    void newBranch(const ReflogEntry& entry);
    void resetHere(const ReflogEntry& entry);

  private:
    static QCoro::Task<> load(QPointer<ReflogSheet> sheet, HistoryState* state);
    static QCoro::Task<> openReset(HistoryState* state, HistoryModel* history, QString hash);
    void showEntries(QList<ReflogEntry> entries);

    HistoryState& m_state;
    HistoryModel& m_history;
    std::optional<QList<ReflogEntry>> m_entries;
    Spinner* m_loading;
    TokenLabel* m_empty;
    ReflogList* m_list;
    DoneButton* m_done;
};

} // namespace corvask
