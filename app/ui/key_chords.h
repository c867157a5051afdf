#pragma once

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

enum class ChordId {
    newSession,
    closeSession,
    reopenClosedSession,
    previousTab,
    nextTab,
    tab1,
    tab2,
    tab3,
    tab4,
    tab5,
    tab6,
    tab7,
    tab8,
    lastTab,
    splitRight,
    splitDown,
    previousPane,
    nextPane,
    paneLeft,
    paneRight,
    paneUp,
    paneDown,
    zoomPane,
    find,
    findNext,
    findPrevious,
    clearBuffer,
    copy,
    paste,
    sendSelectionToAgent,
    biggerFont,
    smallerFont,
    actualFontSize,
    toggleReview,
    toggleHistory,
    toggleTerminal,
    refresh,
    compareUncommitted,
    compareStaged,
    compareBranch,
    nextFile,
    previousFile,
    nextHunk,
    previousHunk,
    markViewedAndNext,
    addNoteOnHunk,
    nextOpenNote,
    previousOpenNote,
    openFileInEditor,
    findInDiff,
    stageOrUnstage,
    discardSelectedLines,
    recordRound,
    sendOpenNotes,
    commit,
    saveNote,
    switcherNewSession,
    commandPalette,
    newRepository,
    openRepository,
    welcomeWindow,
    settings,
    quit,
};

struct KeyChord {
    ChordId id;
    QString title;
    ChordContext context;
    QKeySequence keys;
    // A second chord that does the same, where Linux programs have taught one (none for most).
    QKeySequence alternative = {};
};

// Every keyboard shortcut of the program, in one place, so menus, the key monitor, help texts, the
// shortcuts window and the palette all show and act on the same chord.
namespace KeyChords {

// In the order of ChordId.
const QList<KeyChord>& all();
const KeyChord& chord(ChordId id);
QKeySequence keys(ChordId id);
// The chord and its alternative, if any: what a menu item answers.
QList<QKeySequence> allKeys(ChordId id);
// The chord as the desktop writes it ("Ctrl+Shift+T").
QString text(ChordId id);
// The key press as chords are written: brackets and digits by their unshifted key (Qt reports
// Shift+[ as {), and only Ctrl, Alt, Shift and Super held.
QKeyCombination normalized(QKeyCombination pressed);
bool matches(QKeyCombination pressed, ChordId id);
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
