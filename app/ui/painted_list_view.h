#pragma once

#include "app/ui/painted_list.h"
#include "app/ui/painted_rows.h"
#include "app/ui/row_offsets.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <memory>
#include <optional>

namespace corvask {

// A scrolling list that paints its rows itself. It lays the rows out top to bottom from their
// heights, scrolls over them, finds the row under a point, keeps the hovered row and carries the
// list's `PaintedList`; the list says how many rows it has, how high and what each one is, paints
// one, and acts on a click. Rows can run in sections, each under a header of its own that stays
// pinned at the top while the section's rows pass beneath it.
class PaintedListView : public QAbstractScrollArea, protected PaintedRows {
    Q_OBJECT

  public:
    // A run of rows from `firstRow` to the next section's first row. Its header stands above its
    // first row and is no part of it.
    struct RowSection {
        int firstRow = 0;
        int headerHeight = 0; // 0 for a section without a header
    };

    explicit PaintedListView(QWidget* parent = nullptr, QAccessible::Role role = QAccessible::List);
    ~PaintedListView() override;

    // In viewport coordinates at the current scroll position; empty for no row.
    QRect rowRect(int row) const override;
    // The row under a point of the viewport, or -1 between rows, in the margins and past the last.
    int rowAt(const QPoint& viewportPoint) const override;
    // Scrolls by the least that brings the row wholly into sight.
    void scrollToRow(int row) override;
    // Where the row lies in the content, before scrolling.
    QRect contentRowRect(int row) const;
    int contentHeight() const;
    // A section's header in the viewport, pinned at the top while the section's rows scroll beneath
    // and pushed up by the section after it; empty for a header of no height.
    QRect sectionHeaderRect(int section) const;
    // The section that holds the row, -1 without sections.
    int sectionOf(int row) const;

    // The row under the pointer, -1 when none.
    int hovered() const { return m_hovered; }
    void setHovered(int row);

    PaintedList& painted() const { return *m_painted; }

  protected:
    // The row's height; not asked while the rows share one height.
    virtual int heightOfRow(int row) const;
    virtual void paintRow(QPainter& painter, int row, const QRect& rect) = 0;
    virtual void paintSectionHeader(QPainter& painter, int section, const QRect& rect);
    // Behind the rows; the canvas unless the list says otherwise.
    virtual void paintBackground(QPainter& painter, const QRect& area);

    // The rows changed: laid out again, the hover moved to the row now under the pointer, and
    // assistive technology told.
    void rowsChanged();
    // Rows added at the end since the last layout: laid out after the others, which keep their places,
    // in time that follows the new rows and not the list.
    void rowsAppended();
    // One row's height changed: the rows under it move and the scroll range follows. With `keptRow`,
    // the scroll value moves so that row's top stays where it was in the viewport. Nothing is marked
    // for painting: a list that measures rows as it paints them goes on painting.
    void setRowHeight(int row, int height, int keptRow = -1);
    // Every row this high, so no table of offsets is kept; 0 asks each row.
    void setUniformRowHeight(int height);
    // Space around the rows: the sides narrow each row, the bottom lets the last one clear the edge.
    void setContentMargins(const QMargins& margins);
    // The rows' sections in the order of their first rows, laid out with the rows at the next
    // `rowsChanged()`; none by default.
    void setSections(std::vector<RowSection> sections);
    // Space between one row and the next, part of neither.
    void setRowSpacing(int spacing);
    // What a click of the scroll bar's arrow or a notch of the wheel moves.
    void setScrollStep(int step);

    // Marks part of the viewport for painting; a list that keeps its last frame for a while marks
    // nothing meanwhile.
    virtual void markForPaint(const QRect& area);

    // Paints the rows that cross the area and the section headers over them; the keyboard's ring
    // is the painted list's to draw after.
    void paintRows(QPainter& painter, const QRegion& area);
    // The pointer in the viewport while it is over it.
    const std::optional<QPoint>& pointer() const { return m_pointer; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

    // Offset of the row's top from the first row's, and of the end for the row count.
    int offsetOf(int row) const;
    int rowHeightOf(int row) const;
    // The row whose slot holds an offset from the first row's top, clamped to the rows; -1 when
    // there are none.
    int nearestRowAt(int offset) const;
    int laidOutRows() const { return m_count; }

  private:
    // The row whose slot, spacing included, holds the offset; the count past the end.
    int rowAtOffset(int offset) const;
    // The header height that stands above the row in its slot (the first row's is above all rows).
    int headerAbove(int row) const;
    // Where the rows begin: under the top margin and the header of a section at the first row.
    int rowsTop() const;
    void updateScrollRange();
    void hoverPointer();

    QMargins m_margins;
    int m_spacing = 0;
    int m_uniformHeight = 0;
    int m_count = 0; // the rows laid out
    // Each row's height, the spacing under it and the header above it, only while heights differ or
    // a header stands between rows.
    RowOffsets m_offsets;
    bool m_tabled = true;
    std::vector<RowSection> m_sections;
    int m_hovered = -1;
    std::optional<QPoint> m_pointer;
    std::unique_ptr<PaintedList> m_painted;
};

} // namespace corvask
