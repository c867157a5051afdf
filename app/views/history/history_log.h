#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace corvask {

class CommitList;
class HistoryModel;
class RepositoryModel;

// The log column of the history pane, around its commit list. Holds no data of its own: it reads and
// drives the repository model's history.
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

    explicit HistoryLog(RepositoryModel* model, QWidget* parent = nullptr);

    CommitList* list() const { return m_list; }
    // The commit list has the keyboard focus.
    bool listFocused() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    RepositoryModel* m_model;
    CommitList* m_list;
};

} // namespace corvask
