#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace corvask {

class CaptionLabel;
class CommitList;
class ElidedLabel;
class FileScopeBar;
class HistoryModel;
class RepositoryState;
class Spinner;

// The log column of the history pane: a toolbar with the branches toggle, the scope, the count and
// the repository actions; an open file's bar; the search field; the commit list; and key hints.
class HistoryLog : public QWidget {
    Q_OBJECT

  public:
    // One group of the log's rows: the indices [begin, end) of the history's commits, under a header
    // unless the title is empty; the title is also the section's identity.
    struct LogSection {
        QString title;
        qsizetype begin = 0;
        qsizetype end = 0;
        bool muted = false;

        qsizetype size() const { return end - begin; }
        friend bool operator==(const LogSection&, const LogSection&) = default;
    };

    // The log as one section; or, for the current branch's own history compared with a base, the
    // leading commits not in the base ("Not in <base> · <n>") and then the rest, muted, under the
    // base's name. Empty sections are left out.
    static QList<LogSection> sections(const HistoryModel& history);

    HistoryLog(RepositoryState& model, HistoryModel& history, QWidget* parent = nullptr);

    CommitList* list() const { return m_list; }
    // The commit list has the keyboard focus.
    bool listFocused() const;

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

    RepositoryState& m_model;
    HistoryModel& m_history;
    QToolButton* m_toggle = nullptr;
    std::optional<bool> m_toggleShows; // what the toggle's icon shows now
    ElidedLabel* m_scope = nullptr;
    Spinner* m_spinner = nullptr;
    CaptionLabel* m_count = nullptr;
    QToolButton* m_actions = nullptr;
    QToolButton* m_target = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    FileScopeBar* m_fileBar = nullptr;
    QVBoxLayout* m_column = nullptr;
    CommitList* m_list = nullptr;
};

} // namespace corvask
