#pragma once

#include "kit/history/reflog_entry.h"

#include <QRect>

class QPainter;
class QWidget;

namespace corvask {

// How one reflog entry is drawn: the short hash, the action as a chip, the message, and at the right
// the commit's age, or the two actions while the pointer is over the row.
struct ReflogRow {
    enum class Part : quint8 { none, newBranch, resetHere };

    static int height(const QWidget* widget);
    static void paint(QPainter& painter, const QRect& rect, const ReflogEntry& entry, bool hovering,
                      bool canReset, const QWidget* widget);
    // The action under the point of a hovered row.
    static Part hit(const QRect& rect, const QPoint& point, const QWidget* widget);
    static QRect actionRect(const QRect& rect, Part part, const QWidget* widget);
    // The action's text: "New Branch…" or "Reset Here…".
    static QString title(Part part);
    static QString shortHash(const ReflogEntry& entry) { return entry.hash.left(7); }
};

} // namespace corvask
