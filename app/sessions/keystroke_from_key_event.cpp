/*
 * Turns a Qt key press into the keystroke record the draft tracker works on, choosing the
 * characters by key code where the event's text would not serve.
 */
#include "app/sessions/keystroke_from_key_event.h"

#include <QKeyEvent>

namespace corvask {

DraftTracker::Keystroke keystrokeFromKeyEvent(const QKeyEvent& event, bool composing) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    DraftTracker::Keystroke keystroke;
    keystroke.isReturn = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    keystroke.control = modifiers & Qt::ControlModifier;
    keystroke.option = modifiers & Qt::AltModifier;
    keystroke.shift = modifiers & Qt::ShiftModifier;
    // Adds to the other flags without clearing them: Ctrl+Shift+C has control, shift and command
    // all set.
    keystroke.command = (modifiers & Qt::MetaModifier) || (keystroke.control && keystroke.shift);
    keystroke.composing = composing;
    if (event.key() == Qt::Key_Backspace) {
        keystroke.characters = QChar(DraftTracker::backspace);
    } else if (event.key() == Qt::Key_Delete) {
        keystroke.characters = QChar(DraftTracker::forwardDelete);
    } else if (keystroke.control && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        // For Ctrl+C the key code is 2 past Key_A, which gives 'c', or 'C' with Shift held.
        const char letter = char((keystroke.shift ? 'A' : 'a') + (event.key() - Qt::Key_A));
        keystroke.characters = QChar::fromLatin1(letter);
    } else {
        keystroke.characters = event.text();
    }
    return keystroke;
}

} // namespace corvask
