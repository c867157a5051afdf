#pragma once

class QWidget;

namespace corvask {

// Lets a widget held with setUpdatesEnabled(false) draw again, as setUpdatesEnabled(true) does, but marks
// only the widget and the parts of it that draw themselves opaque. Qt's own way marks every part: each part
// that is not opaque then has the window draw the whole widget a second time around it.
void resumeUpdates(QWidget& widget);

} // namespace corvask
