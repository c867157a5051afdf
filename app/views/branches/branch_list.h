#pragma once

#include "app/ui/painted_list_view.h"
#include "app/views/branches/branch_lists.h"

#include <functional>

class QMenu;

namespace corvask {

class HistoryModel;
class RepositoryState;

// The scrolling part of the branches column: "All branches", then the Local, remote, Tags and
// Stashes sections with their headers. One painted view: only the rows in sight are drawn, and a
// keystroke in the filter derives the lists again in one pass.
class BranchList : public PaintedListView {
    Q_OBJECT

  public:
    enum class Section { local, remote, tags, stashes };
    struct Entry {
        enum class Kind { allBranches, header, local, other, stash };
        Kind kind = Kind::allBranches;
        Section section = Section::local;
        int index = 0; // in the section's list
    };
    // A small button drawn on a row or a header.
    struct Button {
        QString text;   // empty for an icon button
        QString symbol; // for an icon button
        QString toolTip;
        QRect rect; // in viewport coordinates
        std::function<void()> action;
    };
    // A local branch's "↑2" or "↓1" beside its name, left of its buttons while they show.
    struct Count {
        QString text;
        QString toolTip; // "2 to push"
        QRect rect;      // in viewport coordinates
    };
    // Fills a row's context menu (and the menu of its "⋯" button).
    using MenuFiller = std::function<void(QMenu& menu, const Entry& entry)>;

    BranchList(RepositoryState& model, HistoryModel& history, QWidget* parent = nullptr);

    void setFilter(const QString& filter);
    const QString& filter() const { return m_filter; }
    bool isOpen(Section section) const;
    void toggle(Section section);
    void setMenuFiller(MenuFiller filler) { m_fillMenu = std::move(filler); }

    const BranchLists& lists() const { return m_lists; }
    const QList<Entry>& entries() const { return m_entries; }
    // "Local · 3".
    QString headerText(Section section) const;
    // "this worktree" or the worktree's folder, "upstream gone" or "not pushed", "merged".
    QStringList facts(const BranchRef& ref) const;
    bool isSelected(const Entry& entry) const;
    const BranchRef* refOf(const Entry& entry) const;
    const Stash* stashOf(const Entry& entry) const;

    QRect entryRect(int index) const { return rowRect(index); }
    int entryAt(const QPoint& viewportPoint) const { return rowAt(viewportPoint); }
    // The buttons of a row while hovered, or of a header.
    QList<Button> buttons(int index) const;
    QList<Count> counts(int index) const;
    // What a click on the row does.
    void activate(int index);
    void fillMenu(QMenu& menu, int index) const;

  protected:
    // The entries as the keyboard and screen readers meet them: section headers that fold, branches
    // and tags with their facts, stashes.
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    int heightOfRow(int index) const override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;

    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void rebuild();
    QString currentOrHead() const;
    bool isCurrent(const BranchRef& ref) const;
    void paintHeader(QPainter& painter, const Entry& entry, const QRect& rect) const;
    void paintRef(QPainter& painter, int index, const QRect& rect, bool hovering) const;
    void paintStash(QPainter& painter, const Stash& stash, const QRect& rect) const;
    void paintButtons(QPainter& painter, int index) const;

    RepositoryState& m_model;
    HistoryModel& m_history;
    QString m_filter;
    bool m_showsLocal = true;
    bool m_showsRemote = false;
    bool m_showsTags = false;
    bool m_showsStashes = true;
    MenuFiller m_fillMenu;

    BranchLists m_lists;
    QList<Entry> m_entries;
};

} // namespace corvask
