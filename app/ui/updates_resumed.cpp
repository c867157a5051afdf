#include "app/ui/updates_resumed.h"

#include <QList>
#include <QWidget>

namespace corvask {

namespace {

// A superset of what Qt draws on its own rather than as a part of its parent's drawing.
bool drawsItself(const QWidget& widget) {
    return widget.testAttribute(Qt::WA_OpaquePaintEvent) || widget.testAttribute(Qt::WA_PaintOnScreen) ||
           widget.testAttribute(Qt::WA_NativeWindow) || widget.autoFillBackground();
}

// What setUpdatesEnabled(true) does to the widget and its parts, without their marks; a part held on its
// own stays held, as there.
void enableQuietly(QWidget& widget, QList<QWidget*>& drawnOnTheirOwn) {
    if (!widget.testAttribute(Qt::WA_UpdatesDisabled)) return;
    widget.setAttribute(Qt::WA_UpdatesDisabled, false);
    if (drawsItself(widget)) drawnOnTheirOwn.append(&widget);
    for (QObject* child : widget.children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part && !part->isWindow() && !part->testAttribute(Qt::WA_ForceUpdatesDisabled))
            enableQuietly(*part, drawnOnTheirOwn);
    }
}

} // namespace

void resumeUpdates(QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (!widget.isWindow() && parent && !parent->updatesEnabled()) {
        widget.setUpdatesEnabled(true); // still held by its parent: nothing is drawn yet either way
        return;
    }
    widget.setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    QList<QWidget*> drawnOnTheirOwn;
    enableQuietly(widget, drawnOnTheirOwn);
    widget.update();
    for (QWidget* part : drawnOnTheirOwn)
        if (part != &widget) part->update();
}

} // namespace corvask
