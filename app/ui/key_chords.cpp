/*
 * Holds the table of shortcuts and answers questions about it. The table is built on first use and
 * indexed by action id, so looking up an action's keys is a direct access, while finding out
 * whether a press belongs to the program scans the rows. A key press goes through normalized()
 * before it is compared, because Qt reports shifted characters where the table names the unshifted
 * key. Comparisons look at the first combination of a sequence, so each chord must be a single
 * step.
 */
#include "app/ui/key_chords.h"

namespace corvask::KeyChords {

namespace {

// Command is Ctrl+Shift, because the terminal owns plain Ctrl; Shift-Command and Control-Command
// become Ctrl+Alt(+Shift), and the few that desktops keep for themselves moved elsewhere.
constexpr auto cs = Qt::CTRL | Qt::SHIFT;
constexpr auto ca = Qt::CTRL | Qt::ALT;
constexpr auto cas = Qt::CTRL | Qt::ALT | Qt::SHIFT;

// A row's position must equal the numeric value of its ActionId, since chord() indexes by it.
// Insert, move or remove a row together with its enumerator. Rows with a repeated chord are fine
// only where overlap() is false for their contexts, as with Ctrl+Return in the commit, note and
// switcher fields.
QList<KeyChord> makeTable() {
    using C = ChordContext;
    using I = ActionId;
    return {
        {I::newSession, C::window, QKeySequence(cs | Qt::Key_T)},
        {I::closeSession, C::window, QKeySequence(cs | Qt::Key_W)},
        {I::reopenClosedSession, C::window, QKeySequence(cas | Qt::Key_T)},
        {I::previousTab, C::window, QKeySequence(cas | Qt::Key_BracketLeft)},
        {I::nextTab, C::window, QKeySequence(cas | Qt::Key_BracketRight)},
        {I::tab1, C::window, QKeySequence(Qt::ALT | Qt::Key_1)},
        {I::tab2, C::window, QKeySequence(Qt::ALT | Qt::Key_2)},
        {I::tab3, C::window, QKeySequence(Qt::ALT | Qt::Key_3)},
        {I::tab4, C::window, QKeySequence(Qt::ALT | Qt::Key_4)},
        {I::tab5, C::window, QKeySequence(Qt::ALT | Qt::Key_5)},
        {I::tab6, C::window, QKeySequence(Qt::ALT | Qt::Key_6)},
        {I::tab7, C::window, QKeySequence(Qt::ALT | Qt::Key_7)},
        {I::tab8, C::window, QKeySequence(Qt::ALT | Qt::Key_8)},
        {I::lastTab, C::window, QKeySequence(Qt::ALT | Qt::Key_9)},
        {I::splitRight, C::window, QKeySequence(cs | Qt::Key_D)},
        {I::splitDown, C::window, QKeySequence(cas | Qt::Key_D)},
        {I::previousPane, C::window, QKeySequence(cs | Qt::Key_BracketLeft)},
        {I::nextPane, C::window, QKeySequence(cs | Qt::Key_BracketRight)},
        // Alt alone, as terminals with panes have it: desktops keep the arrows with Ctrl+Alt
        // (workspaces), Alt+Shift (Openbox sends the window to a desktop), Ctrl+Alt+Shift and Super.
        {I::paneLeft, C::window, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {I::paneRight, C::window, QKeySequence(Qt::ALT | Qt::Key_Right)},
        {I::paneUp, C::window, QKeySequence(Qt::ALT | Qt::Key_Up)},
        {I::paneDown, C::window, QKeySequence(Qt::ALT | Qt::Key_Down)},
        {I::zoomPane, C::window, QKeySequence(cas | Qt::Key_Return)},
        {I::find, C::terminal, QKeySequence(cs | Qt::Key_F)},
        {I::findNext, C::terminal, QKeySequence(cs | Qt::Key_G)},
        {I::findPrevious, C::terminal, QKeySequence(cas | Qt::Key_G)},
        {I::clearBuffer, C::terminal, QKeySequence(cs | Qt::Key_K)},
        {I::copy, C::terminal, QKeySequence(cs | Qt::Key_C)},
        {I::paste, C::terminal, QKeySequence(cs | Qt::Key_V)},
        {I::sendSelectionToAgent, C::window, QKeySequence(cas | Qt::Key_A)},
        {I::biggerFont, C::window, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {I::smallerFont, C::window, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {I::actualFontSize, C::window, QKeySequence(Qt::CTRL | Qt::Key_0)},
        {I::toggleReview, C::review, QKeySequence(ca | Qt::Key_R)},
        {I::toggleHistory, C::review, QKeySequence(ca | Qt::Key_H)},
        // Ctrl+Alt+T opens a terminal on most desktops.
        {I::toggleTerminal, C::review, QKeySequence(ca | Qt::Key_J)},
        {I::refresh, C::review, QKeySequence(cs | Qt::Key_R)},
        {I::compareUncommitted, C::review, QKeySequence(ca | Qt::Key_1)},
        {I::compareStaged, C::review, QKeySequence(ca | Qt::Key_2)},
        {I::compareBranch, C::review, QKeySequence(ca | Qt::Key_3)},
        {I::nextFile, C::review, QKeySequence(ca | Qt::Key_PageDown)},
        {I::previousFile, C::review, QKeySequence(ca | Qt::Key_PageUp)},
        {I::nextHunk, C::review, QKeySequence(ca | Qt::Key_BracketRight)},
        {I::previousHunk, C::review, QKeySequence(ca | Qt::Key_BracketLeft)},
        {I::markViewedAndNext, C::review, QKeySequence(ca | Qt::Key_V)},
        {I::addNoteOnHunk, C::review, QKeySequence(ca | Qt::Key_M)},
        {I::nextOpenNote, C::review, QKeySequence(ca | Qt::Key_N)},
        {I::previousOpenNote, C::review, QKeySequence(ca | Qt::Key_P)},
        {I::openFileInEditor, C::review, QKeySequence(ca | Qt::Key_E)},
        {I::findInDiff, C::review, QKeySequence(cas | Qt::Key_F)},
        {I::stageOrUnstage, C::review, QKeySequence(cas | Qt::Key_S)},
        {I::discardSelectedLines, C::review, QKeySequence(cas | Qt::Key_Backspace)},
        // Ctrl+Alt+Shift+R starts the screen recorder on GNOME.
        {I::recordRound, C::review, QKeySequence(cas | Qt::Key_O)},
        {I::sendOpenNotes, C::review, QKeySequence(cas | Qt::Key_N)},
        // Inside a text field Ctrl is free, and Ctrl+Enter is how Linux programs send a message.
        {I::commit, C::commitText, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {I::saveNote, C::noteText, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {I::switcherNewSession, C::switcher, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        // Ctrl+Shift+P is the palette in Linux editors.
        {I::commandPalette, C::window, QKeySequence(cas | Qt::Key_P), QKeySequence(cs | Qt::Key_P)},
        {I::newRepository, C::global, QKeySequence(cs | Qt::Key_N)},
        {I::openRepository, C::global, QKeySequence(cs | Qt::Key_O)},
        {I::welcomeWindow, C::global, QKeySequence(cas | Qt::Key_1)},
        {I::settings, C::global, QKeySequence(cs | Qt::Key_Comma)},
        {I::quit, C::global, QKeySequence(cs | Qt::Key_Q)},
    };
}

// The key as its unshifted key: Qt reports Shift+[ as {, Shift+1 as ! and Shift+, as <.
int unshifted(int key) {
    // The pairs follow the US keyboard layout. Shift itself is not looked at here and stays in the
    // modifiers: Ctrl+Shift+{ becomes Ctrl+Shift+[, the chord of previousPane. A key outside the
    // list, such as a letter, passes through unchanged.
    switch (key) {
    case Qt::Key_BraceLeft:
        return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight:
        return Qt::Key_BracketRight;
    case Qt::Key_Exclam:
        return Qt::Key_1;
    case Qt::Key_At:
        return Qt::Key_2;
    case Qt::Key_NumberSign:
        return Qt::Key_3;
    case Qt::Key_Dollar:
        return Qt::Key_4;
    case Qt::Key_Percent:
        return Qt::Key_5;
    case Qt::Key_AsciiCircum:
        return Qt::Key_6;
    case Qt::Key_Ampersand:
        return Qt::Key_7;
    case Qt::Key_Asterisk:
        return Qt::Key_8;
    case Qt::Key_ParenLeft:
        return Qt::Key_9;
    case Qt::Key_ParenRight:
        return Qt::Key_0;
    case Qt::Key_Plus:
        return Qt::Key_Equal;
    case Qt::Key_Underscore:
        return Qt::Key_Minus;
    case Qt::Key_Less:
        return Qt::Key_Comma;
    case Qt::Key_Greater:
        return Qt::Key_Period;
    case Qt::Key_Question:
        return Qt::Key_Slash;
    case Qt::Key_Colon:
        return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl:
        return Qt::Key_Apostrophe;
    case Qt::Key_Bar:
        return Qt::Key_Backslash;
    case Qt::Key_AsciiTilde:
        return Qt::Key_QuoteLeft;
    // Qt reports Shift+Tab as a key of its own.
    case Qt::Key_Backtab:
        return Qt::Key_Tab;
    default:
        return key;
    }
}

} // namespace

const QList<KeyChord>& all() {
    // Kept for the life of the process, so the references that all() and chord() return stay
    // valid.
    static const QList<KeyChord> table = makeTable();
    return table;
}

bool has(ActionId id) {
    // Works because the actions with a chord come first in ActionId, in the table's order; an id
    // past the table's end has none.
    return static_cast<qsizetype>(id) < all().size();
}

const KeyChord& chord(ActionId id) {
    // Call this only for an id that has() accepts, as the id is used directly as an index. The
    // same holds for the functions that go through here: keys(), allKeys(), text() and matches().
    const KeyChord& found = all().at(static_cast<int>(id));
    // Catches, in debug builds, a table whose order has drifted from the enum's; otherwise an
    // action would silently answer to another one's keys.
    Q_ASSERT(found.id == id);
    return found;
}

QKeySequence keys(ActionId id) {
    return chord(id).keys;
}

QList<QKeySequence> allKeys(ActionId id) {
    const KeyChord& found = chord(id);
    // Leaves out an empty alternative, so the list has one entry for most actions and two for
    // commandPalette.
    if (found.alternative.isEmpty()) return {found.keys};
    return {found.keys, found.alternative};
}

QString text(ActionId id) {
    // Gives the main chord alone; an alternative is not mentioned.
    return keys(id).toString(QKeySequence::NativeText);
}

QKeyCombination normalized(QKeyCombination pressed) {
    // The keypad flag is among those dropped, so Ctrl with the keypad's plus becomes Ctrl+= and
    // matches biggerFont. The keypad's Enter is a different key, not a flag, and stays Key_Enter
    // here.
    constexpr Qt::KeyboardModifiers chordModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    return QKeyCombination(pressed.keyboardModifiers() & chordModifiers, Qt::Key(unshifted(pressed.key())));
}

bool matches(QKeyCombination pressed, ActionId id) {
    const QKeyCombination key = normalized(pressed);
    const KeyChord& found = chord(id);
    // The alternative is compared only when there is one, so an empty sequence can't match
    // anything.
    return key == found.keys[0] || (!found.alternative.isEmpty() && key == found.alternative[0]);
}

// Stands for notes as well as commits because saveNote uses the same chord as commit; if the two
// are ever given different keys, this test has to change. Ctrl+Shift with the keypad's Enter loses
// its Shift, Enter turns into Return, and the result equals Ctrl+Return. Alt and Super are kept,
// so Ctrl+Alt+Return does not send.
bool sendsMessage(QKeyCombination pressed) {
    const QKeyCombination key = normalized(pressed);
    const Qt::Key plain = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    return QKeyCombination(key.keyboardModifiers() & ~Qt::ShiftModifier, plain) == keys(ActionId::commit)[0];
}

bool isProgramChord(QKeyCombination pressed) {
    const QKeyCombination key = normalized(pressed);
    return std::any_of(all().begin(), all().end(), [key](const KeyChord& chord) {
        // The text field and switcher contexts are left out along with copy and paste, so
        // Ctrl+Return in a terminal goes to the terminal. Ctrl+Shift+F does count, although find
        // belongs to the terminal context. A new context is not heard until it is added here.
        const bool heard = chord.context == ChordContext::global || chord.context == ChordContext::window ||
                           chord.context == ChordContext::review ||
                           (chord.context == ChordContext::terminal && chord.id != ActionId::copy &&
                            chord.id != ActionId::paste);
        return heard &&
               (chord.keys[0] == key || (!chord.alternative.isEmpty() && chord.alternative[0] == key));
    });
}

bool overlap(ChordContext a, ChordContext b) {
    // Only one view has the focus at a time, so chords bound to two different focused views can't
    // compete for a press.
    const auto focusBound = [](ChordContext context) {
        return context == ChordContext::terminal || context == ChordContext::commitText ||
               context == ChordContext::noteText || context == ChordContext::switcher;
    };
    // Terminal and review overlap, since a review chord is heard while the terminal has focus;
    // commitText and noteText do not. A context overlaps itself, so two of its actions may not
    // share a chord.
    return a == b || !focusBound(a) || !focusBound(b);
}

} // namespace corvask::KeyChords
