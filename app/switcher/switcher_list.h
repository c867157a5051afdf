#pragma once

#include "app/switcher/switcher_list_rows.h"
#include "app/switcher/switcher_row.h"

#include <QAbstractScrollArea>
#include <QList>

#include <memory>
#include <optional>

namespace corvask {

class PaintedList;

// The switcher's rows under their section headers, painted, as high as they need up to 400 and
// scrolling only then. Hovering a row asks to select it, a click chooses it; what is selected is
// the card's to say.
class SwitcherList : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr int headerHeight = 30;
    static constexpr int padding = 8;
    static constexpr int maximumHeight = 400;

    explicit SwitcherList(QWidget* parent = nullptr);
    ~SwitcherList() override;

    // From the counts alone, never by measuring the content.
    static int estimatedHeight(const QList<SwitcherRow>& rows);
    static QList<SwitcherRow::Group> presentGroups(const QList<SwitcherRow>& rows);

    void setRows(const QList<SwitcherRow>& rows);
    const QList<SwitcherRow>& rows() const { return m_rows; }
    void setCurrent(const std::optional<SwitcherRow::Target>& current);
    const std::optional<SwitcherRow::Target>& current() const { return m_current; }
    // Brings the row just inside the nearer edge when it is not wholly in sight; no animation.
    void scrollTo(const SwitcherRow::Target& target);

    // Where things are in the content, before scrolling.
    QRect rowRect(int index) const;
    QRect headerRect(SwitcherRow::Group group) const;
    // Content rectangles in the viewport as they are now.
    QRect visibleRowRect(int index) const;
    QRect visibleHeaderRect(SwitcherRow::Group group) const;
    PaintedList& painted() const { return *m_painted; }

  Q_SIGNALS:
    void hovered(const SwitcherRow::Target& target);
    void chosen(const SwitcherRow::Target& target);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void relayout();
    // The current row as the accessibility bus knows it.
    void showCurrent();
    int rowAt(const QPoint& viewportPoint) const;

    QList<SwitcherRow> m_rows;
    QList<int> m_rowTops;                                // content y of each row
    QList<std::pair<SwitcherRow::Group, int>> m_headers; // content y of each header
    int m_contentHeight = 0;
    std::optional<SwitcherRow::Target> m_current;
    int m_underPointer = -1; // the row the pointer last entered
    SwitcherListRows m_accessRows{*this};
    std::unique_ptr<PaintedList> m_painted;
};

} // namespace corvask
