#pragma once

#include "app/model/repository_pointer.h"
#include "app/ui/painted_list_view.h"
#include "app/views/common/commit_actions.h"
#include "app/views/history/commit_row.h"
#include "app/views/history/history_log.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <optional>

namespace corvask {

class HistoryModel;
class RepositoryState;

// The scrolling list of the history's commits: a message above (a failed load, an empty log, a search
// without results), then the sections with their headers pinned at the top while their rows scroll
// beneath. One painted view: only the rows in sight are drawn, each read by index from the history's
// commits and graph rows. A click selects, Ctrl+click compares, the context menu holds the commit's
// actions, the arrow and page keys (and j, k) move the selection, Home and End go to the first and
// the last commit, and showing the last loaded row asks for the next page.
class CommitList : public PaintedListView {
    Q_OBJECT

  public:
    struct Message {
        QString text;
        bool isError = false;
        friend bool operator==(const Message&, const Message&) = default;
    };

    explicit CommitList(RepositoryState* model, QWidget* parent = nullptr);
    ~CommitList() override;

    // The operations the keys and the context menu start (tests record them).
    void setActions(CommitActions actions) { m_actions = std::move(actions); }
    const CommitActions& actions() const { return m_actions; }

    // What shows above the sections, if anything.
    static std::optional<Message> message(const HistoryModel& history);
    const QList<HistoryLog::LogSection>& sections() const { return m_sections; }

    // The commit index of the row at a point of the viewport, or -1 (also under a pinned header).
    qsizetype indexAt(QPoint point) const;
    // The header of a section in the viewport, pinned at the top while its rows scroll beneath.
    QRect headerRect(qsizetype section) const { return sectionHeaderRect(int(section)); }
    // Scrolls the row into view with the least movement.
    void scrollToIndex(qsizetype index) { scrollToRow(int(index)); }
    qsizetype hoveredIndex() const { return hovered(); }

  protected:
    // One row per loaded commit, as the keyboard and screen readers meet them.
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;
    void paintSectionHeader(QPainter& painter, int section, const QRect& rect) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    static constexpr int rowHeight = 46;
    static constexpr int bottomPadding = 12;

    void relayout();
    void followSelection();
    int headerHeight() const;
    int messageHeight(int width) const;
    QRect messageRect() const;
    qsizetype indexOfHash(const QString& hash) const;
    QString age(const QDateTime& date) const;
    void askForNextPage();
    // End: on through the history's pages to its last commit.
    void goOnToEnd();
    // Another key or a click ends the way to the end where the keyboard got to.
    void stopGoingToEnd();
    // Where a failed page says so, below the last row, in the viewport's coordinates; empty without one.
    QRect pageErrorRect() const;
    QString pageErrorText() const;

    RepositoryPointer m_model;
    QPointer<HistoryModel> m_history;
    CommitActions m_actions;
    QList<HistoryLog::LogSection> m_sections;
    std::optional<Message> m_message;
    int m_messageHeight = 0;
    int m_pageErrorHeight = 0;
    bool m_lastShown = false; // the last loaded row was painted
    // The selected hash the list last followed, and where it was listed.
    QString m_followed;
    mutable qsizetype m_followedIndex = -1;
    bool m_pageAsked = false;
    bool m_toEnd = false;
    mutable QHash<qint64, QString> m_ages;
    std::optional<CommitRow::Style> m_rowStyle; // while a paint lasts
    QMetaObject::Connection m_tick;
};

} // namespace corvask
