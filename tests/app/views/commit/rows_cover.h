#pragma once

#include "app/views/commit/commit_diff_view.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace corvask::testing {

// The widgets on the diff view's viewport that lie over its first row of the kind: a header taller than
// the room the rows leave it, or one still shown after it was replaced.
inline QList<QWidget*> widgetsOverRow(const CommitDiffView& view, CommitDiffView::Row::Kind kind) {
    QList<QWidget*> over;
    const int index = view.rowOf(kind, -1);
    if (index < 0) return over;
    const QRectF row = view.rowRect(view.rows()[size_t(index)]);
    for (QWidget* child : view.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(view.viewport()) && QRectF(child->geometry()).intersects(row))
            over.append(child);
    return over;
}

} // namespace corvask::testing
