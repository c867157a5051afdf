#pragma once

#include <QWidget>

class QLineEdit;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvask {

class CaptionLabel;
class FileScopeBar;
class HistoryModel;
class RepositoryModel;
class Spinner;

// The log column of the history pane: a toolbar with the branches toggle, the scope, the count and
// the repository actions; an open file's bar; the search field; the commit list; and key hints.
class HistoryLog : public QWidget {
    Q_OBJECT

  public:
    HistoryLog(RepositoryModel& model, HistoryModel& history, QWidget* parent = nullptr);

    // Puts the commit list in its place; the column takes ownership.
    void setList(QWidget* list);
    QWidget* list() const { return m_list; }

    // "main", "Detached HEAD", "All branches".
    QString scopeTitle() const;
    // "1 commit", "300+ commits", "0 matches".
    QString countText() const;

    QLineEdit* searchField() const { return m_search; }
    QToolButton* actionsButton() const { return m_actions; }
    QToolButton* branchesToggle() const { return m_toggle; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeToolbar();
    QWidget* makeSearch();
    QWidget* makeFooter();
    void fillActions();
    void showScope();
    void showSearch();
    void showFile();

    RepositoryModel& m_model;
    HistoryModel& m_history;
    QToolButton* m_toggle = nullptr;
    QLabel* m_scope = nullptr;
    Spinner* m_spinner = nullptr;
    CaptionLabel* m_count = nullptr;
    QToolButton* m_actions = nullptr;
    QToolButton* m_target = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    FileScopeBar* m_fileBar = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_list = nullptr;
};

} // namespace corvask
