#pragma once

#include <QAccessible>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace corvask {

// A painted list's rows as the keyboard and assistive technology meet them. The list keeps its own
// layout and painting; this is what it answers about a row by index.
class PaintedRows {
  public:
    struct Row {
        QAccessible::Role role = QAccessible::ListItem;
        // What a sighted user reads on the row.
        QString name;
        QString description;
        bool selected = false;
        std::optional<bool> expanded; // only for a row that folds
        // Rows the keyboard stops on; spacers and paddings are neither focused nor listed.
        bool focusable = true;
        bool listed = true;
        // Depth in a tree, 0 at the top.
        int level = 0;
    };

    // A button painted on a row (a fold chevron, a check box): on the bus it is a child of its row.
    struct Control {
        QAccessible::Role role = QAccessible::Button;
        QString name;
        QString description;
        // In viewport coordinates.
        QRect rect;
        std::optional<bool> checked; // only for a check box
    };

    virtual ~PaintedRows() = default;

    virtual int rowCount() const = 0;
    virtual Row row(int index) const = 0;
    // In viewport coordinates at the current scroll position.
    virtual QRect rowRect(int index) const = 0;
    // The row under a point of the viewport, or -1.
    virtual int rowAt(const QPoint& viewportPoint) const = 0;
    // What a click on the row does; false when it does nothing.
    virtual bool activateRow(int index) = 0;
    virtual void scrollToRow(int index) = 0;

    // The row's painted buttons, left to right; their order is what `pressControl` is given.
    virtual QList<Control> rowControls(int index) const {
        Q_UNUSED(index);
        return {};
    }
    // What a click on the control does.
    virtual void pressControl(int index, int control) {
        Q_UNUSED(index);
        Q_UNUSED(control);
    }
};

} // namespace corvask
