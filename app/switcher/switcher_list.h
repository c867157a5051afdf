#pragma once

#include "app/switcher/switcher_row.h"
#include "app/ui/painted_list_view.h"

#include <QList>

#include <optional>

namespace corvask {

// The switcher's rows under their section headers, painted, as high as they need up to 400 and
// scrolling only then. Hovering a row asks to select it, a click chooses it; what is selected is
// the card's to say. Screen readers meet each section's title as a heading, then its rows read as
// they show (title, detail, status), the current one selected; pressing a row chooses it.
class SwitcherList : public PaintedListView {
    Q_OBJECT

  public:
    static constexpr int headerHeight = 30;
    static constexpr int padding = 8;
    static constexpr int maximumHeight = 400;

    explicit SwitcherList(QWidget* parent = nullptr);

    // From the counts alone, never by measuring the content.
    static int estimatedHeight(const QList<SwitcherRow>& rows);
    static QList<SwitcherRow::Group> presentGroups(const QList<SwitcherRow>& rows);

    void setRows(const QList<SwitcherRow>& rows);
    const QList<SwitcherRow>& rows() const { return m_rows; }
    void setCurrent(const std::optional<SwitcherRow::Target>& current);
    const std::optional<SwitcherRow::Target>& current() const { return m_current; }
    // Brings the row just inside the nearer edge when it is not wholly in sight; no animation.
    void scrollTo(const SwitcherRow::Target& target);

    // Where a switcher row and a section's header are in the content, before scrolling; the
    // painted rows count the headers too, so these take the switcher's own row and section.
    QRect switcherRowRect(int index) const;
    QRect headerRect(SwitcherRow::Group group) const;
    // The switcher row in the viewport as it is now.
    QRect visibleRowRect(int index) const;

  Q_SIGNALS:
    // The pointer moved into the row; not the base's hovered row, which follows scrolling too.
    void hovered(const SwitcherRow::Target& target);
    void chosen(const SwitcherRow::Target& target);

  protected:
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    int heightOfRow(int index) const override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;
    void paintBackground(QPainter& painter, const QRect& area) override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // A painted row: a section's header, or the switcher row it shows.
    struct Entry {
        SwitcherRow::Group group;
        int row = -1; // -1 for the header
    };

    // The current row as the accessibility bus knows it.
    void showCurrent();
    // The switcher row under a point of the viewport; -1 over a header, a gap or nothing.
    int switcherRowAt(const QPoint& viewportPoint) const;

    QList<SwitcherRow> m_rows;
    QList<Entry> m_entries;
    QList<int> m_entryOfRow;
    std::optional<SwitcherRow::Target> m_current;
    int m_underPointer = -1; // the switcher row the pointer last entered
};

} // namespace corvask
