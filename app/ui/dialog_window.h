#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace corvask {

// How the program's sheets and alerts sit on the window that asked for them: a dialog of it
// (modal to it, centred on it, no minimise or maximise), titled with what it is, and typing goes
// into its first field the moment it shows.
namespace DialogWindow {

// Without a title, the dialog takes its sheet's heading (the label named "sheetTitle") when it shows.
void prepare(QDialog& dialog, const QString& title = {});
// A sheet built again may head itself differently (a count that loaded): a dialog titled by its
// heading takes the one now inside `content`.
void followHeading(QWidget& content);
// The first text field in focus order; else the enabled default button; else the first focusable
// widget that is no button. Null when there is none; the dialog then keeps the focus itself.
QWidget* firstField(QWidget& dialog);
// Places a window over the centre of another one.
void centreOn(QWidget& window, const QWidget* over);
// For a dialog that goes while it or its window has the focus: activates that window again. Without a
// window manager nobody else hands the focus back, and the window's keys would go nowhere.
void handFocusBack(const QWidget& dialog);

} // namespace DialogWindow

} // namespace corvask
