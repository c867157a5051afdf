#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace corvask {

class CaptionLabel;
struct Commit;
class CommitDiffView;
class HistoryModel;
class RepositoryState;

// The Changes tab of a file's history: the commit picked in the log, with a short header, the file's
// diff in it, and the way out to the whole commit.
class FileCommitChanges : public QWidget {
    Q_OBJECT

  public:
    FileCommitChanges(RepositoryState& model, HistoryModel& history, QWidget* parent = nullptr);

    // The author, agent, date and short hash line under the subject.
    QString factsText() const;

  private:
    QString age() const;
    void showFacts(const Commit& commit);
    void showCommit();
    void showDiffs();

    RepositoryState& m_model;
    HistoryModel& m_history;
    QStackedLayout* m_pages;
    QLabel* m_subject;
    QWidget* m_facts;
    CaptionLabel* m_age = nullptr;
    CommitDiffView* m_diff;
};

} // namespace corvask
