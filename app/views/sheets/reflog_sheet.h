#pragma once

#include "app/views/sheets/sheet_buttons.h"
#include "kit/history/reflog_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace corvask {

class DoneButton;
class HistoryModel;
class RepositoryModel;
class Spinner;
class TokenLabel;

// The reflog entries as one painted list: each row shows its actions while the pointer is over it.
class ReflogList : public QWidget {
    Q_OBJECT

  public:
    explicit ReflogList(QWidget* parent = nullptr);

    void setEntries(QList<ReflogEntry> entries);
    const QList<ReflogEntry>& entries() const { return m_entries; }
    void setCanReset(bool canReset);
    bool canReset() const { return m_canReset; }
    // The row under the pointer; -1 for none.
    int hovered() const { return m_hovered; }
    QRect rowRect(int row) const;

    QSize sizeHint() const override;

  Q_SIGNALS:
    void newBranch(const ReflogEntry& entry);
    void resetHere(const ReflogEntry& entry);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int rowAt(const QPoint& point) const;
    void setHovered(int row);

    QList<ReflogEntry> m_entries;
    int m_hovered = -1;
    bool m_canReset = true;
};

// Every place HEAD of the selected worktree has been, newest first; from an entry the user puts a
// branch there or resets the current branch to it.
class ReflogSheet : public QWidget {
    Q_OBJECT

  public:
    ReflogSheet(RepositoryModel& model, HistoryModel& history, SheetDismiss dismiss,
                QWidget* parent = nullptr);

    // None while loading.
    const std::optional<QList<ReflogEntry>>& entries() const { return m_entries; }
    ReflogList* list() const { return m_list; }
    TokenLabel* emptyText() const { return m_empty; }
    DoneButton* doneButton() const { return m_done; }

    void newBranch(const ReflogEntry& entry);
    void resetHere(const ReflogEntry& entry);

  private:
    static QCoro::Task<> load(QPointer<ReflogSheet> sheet, RepositoryModel* model);
    static QCoro::Task<> openReset(RepositoryModel* model, HistoryModel* history, QString hash);
    void showEntries(QList<ReflogEntry> entries);

    RepositoryModel& m_model;
    HistoryModel& m_history;
    std::optional<QList<ReflogEntry>> m_entries;
    Spinner* m_loading;
    TokenLabel* m_empty;
    QScrollArea* m_scroll;
    ReflogList* m_list;
    DoneButton* m_done;
};

} // namespace corvask
