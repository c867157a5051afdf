#pragma once

#include "app/ui/painted_rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <utility>

class QAbstractScrollArea;
class QContextMenuEvent;
class QPainter;

namespace corvask {

// What every painted list shares beside its painting: the keyboard's focused row, the menu of that
// row by the Menu key or Shift+F10, and the list as a list (or tree) of rows on the accessibility
// bus, with focus and selection announced. The list owns one and answers `PaintedRows` for it.
class PaintedList : public QObject {
    Q_OBJECT

  public:
    PaintedList(QAbstractScrollArea* view, PaintedRows& rows, QAccessible::Role role = QAccessible::List);
    ~PaintedList() override;

    // The painted list a view carries, if any.
    static PaintedList* of(const QObject* view);

    QAbstractScrollArea* view() const { return m_view; }
    PaintedRows& rows() const { return m_rows; }
    QAccessible::Role role() const { return m_role; }

    // For a list without keys of its own: the arrows walk the rows, Return or Space acts on the row.
    void setWalksRows(bool walks) { m_walksRows = walks; }

    // -1 while no row has the keyboard.
    int focusRow() const;
    // Moves the keyboard to the row, scrolls it into view and announces it while the view has focus.
    void setFocusRow(int row);
    // Moves the keyboard to the row without scrolling, for a view that scrolls there itself.
    void markFocusRow(int row);
    // Moves the keyboard to the next row it stops on in the direction; false at either end.
    bool moveFocus(int step);
    // Tells assistive technology that the row is now selected.
    void announceSelection(int row);
    // The rows were laid out anew: their accessible objects go, and the bus hears it.
    void rowsChanged();

    // Where a context menu event points, in viewport coordinates: from the keyboard, at the focused
    // row rather than the middle of the list.
    QPoint menuPoint(const QContextMenuEvent* event) const;
    // Where its menu opens on the screen: from the keyboard, on the focused row, not at the pointer.
    QPoint menuGlobalPos(const QContextMenuEvent* event) const;
    // Opens the row's menu as the Menu key does.
    void showMenu(int row);
    // Scrolls the view by the least that brings a rectangle of its viewport into sight.
    static void scrollIntoView(QAbstractScrollArea* view, const QRect& rect);
    // A ring around the focused row while the view has focus.
    void paintFocus(QPainter& painter) const;

    // The rows in view and a screenful either side: the only ones that get accessible objects.
    std::pair<int, int> nearRows() const;
    QAccessibleInterface* rowInterface(int row);
    QAccessibleInterface* controlInterface(int row, int control);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeFocus(int row, bool scroll);
    void announceFocus();
    void retire();
    void deleteRetired();

    QPointer<QAbstractScrollArea> m_view;
    PaintedRows& m_rows;
    QAccessible::Role m_role;
    int m_focus = -1;
    bool m_walksRows = false;
    QHash<int, QAccessible::Id> m_interfaces;
    QHash<quint64, QAccessible::Id> m_controlInterfaces;
    QList<QAccessible::Id> m_retired; // of rows gone, deleted once the query that may hold one returns
};

} // namespace corvask
