#pragma once

#include <QWidget>

class QLineEdit;

namespace corvask {

class BranchList;
class HistoryModel;
class RepositoryState;

// The left column of the history pane: the branches, remote branches, tags and stashes under one
// filter. Clicking a row points the log at it; its buttons and menus ask for the branch sheets.
class BranchesColumn : public QWidget {
    Q_OBJECT

  public:
    BranchesColumn(RepositoryState& model, HistoryModel& history, QWidget* parent = nullptr);

    BranchList* list() const { return m_list; }
    QLineEdit* filterField() const { return m_filter; }

    static constexpr int minimumWidth = 190;
    static constexpr int idealWidth = 236;
    static constexpr int maximumWidth = 360;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RepositoryState& m_model;
    HistoryModel& m_history;
    QLineEdit* m_filter;
    BranchList* m_list;
};

} // namespace corvask
