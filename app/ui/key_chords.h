#pragma once

#include "app/ui/action_id.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace corvask {

// Where a chord is heard. Window-wide chords are caught before any view sees the key, so they
// must differ from every other chord; the focus-bound ones only act in the view that has focus and
// may repeat a chord of another focus-bound view.
enum class ChordContext {
    global,     // any window of the program
    window,     // a repository window, whatever has focus in it
    review,     // a repository window, acting on its review
    terminal,   // the focused terminal
    commitText, // the commit message field
    noteText,   // the note being written
    switcher,   // the switcher's search field
};

// The keys of an action heard on a chord. Its title is the command's, where a command stands behind it.
struct KeyChord {
    ActionId id;
    ChordContext context;
    QKeySequence keys;
    // A second chord that does the same, where Linux programs have taught one (none for most).
    QKeySequence alternative = {};
};

// Every keyboard shortcut of the program, in one place, so menus, the key monitor, help texts, the
// shortcuts window and the palette all show and act on the same chord.
namespace KeyChords {

// In the order of the actions' ids.
const QList<KeyChord>& all();
// Whether the action is heard on a chord of its own.
bool has(ActionId id);
const KeyChord& chord(ActionId id);
QKeySequence keys(ActionId id);
// The chord and its alternative, if any: what a menu item answers.
QList<QKeySequence> allKeys(ActionId id);
// The chord as the desktop writes it ("Ctrl+Shift+T").
QString text(ActionId id);
// The key press as chords are written: brackets and digits by their unshifted key (Qt reports
// Shift+[ as {), and only Ctrl, Alt, Shift and Super held.
QKeyCombination normalized(QKeyCombination pressed);
bool matches(QKeyCombination pressed, ActionId id);
// Whether the press sends what a message field holds (the commit box, a note, a tag's message): the
// commit chord, from the keypad's Enter too and with Shift held or not.
bool sendsMessage(QKeyCombination pressed);
// Whether the program hears the key press before a terminal does: every chord but the terminal's own
// copy and paste.
bool isProgramChord(QKeyCombination pressed);
// Whether two contexts can both hear one key press.
bool overlap(ChordContext a, ChordContext b);

} // namespace KeyChords

} // namespace corvask
