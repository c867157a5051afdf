#include "app/ui/key_chords.h"

namespace corvask::KeyChords {

namespace {

// Command is Ctrl+Shift, because the terminal owns plain Ctrl; Shift-Command and Control-Command
// become Ctrl+Alt(+Shift), and the few that desktops keep for themselves moved elsewhere.
constexpr auto cs = Qt::CTRL | Qt::SHIFT;
constexpr auto ca = Qt::CTRL | Qt::ALT;
constexpr auto cas = Qt::CTRL | Qt::ALT | Qt::SHIFT;

QList<KeyChord> makeTable() {
    using C = ChordContext;
    using I = ChordId;
    return {
        {I::newSession, QStringLiteral("New Session"), C::window, QKeySequence(cs | Qt::Key_T)},
        {I::closeSession, QStringLiteral("Close Session"), C::window, QKeySequence(cs | Qt::Key_W)},
        {I::reopenClosedSession, QStringLiteral("Reopen Closed Session"), C::window,
         QKeySequence(cas | Qt::Key_T)},
        {I::previousTab, QStringLiteral("Previous Session"), C::window,
         QKeySequence(cas | Qt::Key_BracketLeft)},
        {I::nextTab, QStringLiteral("Next Session"), C::window, QKeySequence(cas | Qt::Key_BracketRight)},
        {I::tab1, QStringLiteral("Session 1"), C::window, QKeySequence(Qt::ALT | Qt::Key_1)},
        {I::tab2, QStringLiteral("Session 2"), C::window, QKeySequence(Qt::ALT | Qt::Key_2)},
        {I::tab3, QStringLiteral("Session 3"), C::window, QKeySequence(Qt::ALT | Qt::Key_3)},
        {I::tab4, QStringLiteral("Session 4"), C::window, QKeySequence(Qt::ALT | Qt::Key_4)},
        {I::tab5, QStringLiteral("Session 5"), C::window, QKeySequence(Qt::ALT | Qt::Key_5)},
        {I::tab6, QStringLiteral("Session 6"), C::window, QKeySequence(Qt::ALT | Qt::Key_6)},
        {I::tab7, QStringLiteral("Session 7"), C::window, QKeySequence(Qt::ALT | Qt::Key_7)},
        {I::tab8, QStringLiteral("Session 8"), C::window, QKeySequence(Qt::ALT | Qt::Key_8)},
        {I::lastTab, QStringLiteral("Last Session"), C::window, QKeySequence(Qt::ALT | Qt::Key_9)},
        {I::splitRight, QStringLiteral("Split Right"), C::window, QKeySequence(cs | Qt::Key_D)},
        {I::splitDown, QStringLiteral("Split Down"), C::window, QKeySequence(cas | Qt::Key_D)},
        {I::previousPane, QStringLiteral("Previous Pane"), C::window, QKeySequence(cs | Qt::Key_BracketLeft)},
        {I::nextPane, QStringLiteral("Next Pane"), C::window, QKeySequence(cs | Qt::Key_BracketRight)},
        // Ctrl+Alt+arrows switch workspaces on most desktops.
        {I::paneLeft, QStringLiteral("Pane on the Left"), C::window,
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left)},
        {I::paneRight, QStringLiteral("Pane on the Right"), C::window,
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Right)},
        {I::paneUp, QStringLiteral("Pane Above"), C::window, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up)},
        {I::paneDown, QStringLiteral("Pane Below"), C::window,
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down)},
        {I::zoomPane, QStringLiteral("Maximize or Restore Pane"), C::window,
         QKeySequence(cas | Qt::Key_Return)},
        {I::find, QStringLiteral("Find…"), C::terminal, QKeySequence(cs | Qt::Key_F)},
        {I::findNext, QStringLiteral("Find Next"), C::terminal, QKeySequence(cs | Qt::Key_G)},
        {I::findPrevious, QStringLiteral("Find Previous"), C::terminal, QKeySequence(cas | Qt::Key_G)},
        {I::clearBuffer, QStringLiteral("Clear Buffer"), C::terminal, QKeySequence(cs | Qt::Key_K)},
        {I::copy, QStringLiteral("Copy"), C::terminal, QKeySequence(cs | Qt::Key_C)},
        {I::paste, QStringLiteral("Paste"), C::terminal, QKeySequence(cs | Qt::Key_V)},
        {I::sendSelectionToAgent, QStringLiteral("Send Selection to Agent"), C::window,
         QKeySequence(cas | Qt::Key_A)},
        {I::biggerFont, QStringLiteral("Bigger"), C::window, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {I::smallerFont, QStringLiteral("Smaller"), C::window, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {I::actualFontSize, QStringLiteral("Actual Size"), C::window, QKeySequence(Qt::CTRL | Qt::Key_0)},
        {I::toggleReview, QStringLiteral("Open or Close Review"), C::review, QKeySequence(ca | Qt::Key_R)},
        {I::toggleHistory, QStringLiteral("Show or Hide History"), C::review, QKeySequence(ca | Qt::Key_H)},
        // Ctrl+Alt+T opens a terminal on most desktops.
        {I::toggleTerminal, QStringLiteral("Hide or Show Terminal"), C::review, QKeySequence(ca | Qt::Key_J)},
        {I::refresh, QStringLiteral("Refresh"), C::review, QKeySequence(cs | Qt::Key_R)},
        {I::compareUncommitted, QStringLiteral("Compare Uncommitted Changes"), C::review,
         QKeySequence(ca | Qt::Key_1)},
        {I::compareStaged, QStringLiteral("Compare Staged Changes"), C::review, QKeySequence(ca | Qt::Key_2)},
        {I::compareBranch, QStringLiteral("Compare Whole Branch"), C::review, QKeySequence(ca | Qt::Key_3)},
        {I::nextFile, QStringLiteral("Next File"), C::review, QKeySequence(ca | Qt::Key_PageDown)},
        {I::previousFile, QStringLiteral("Previous File"), C::review, QKeySequence(ca | Qt::Key_PageUp)},
        {I::nextHunk, QStringLiteral("Next Hunk"), C::review, QKeySequence(ca | Qt::Key_BracketRight)},
        {I::previousHunk, QStringLiteral("Previous Hunk"), C::review, QKeySequence(ca | Qt::Key_BracketLeft)},
        {I::markViewedAndNext, QStringLiteral("Mark as Viewed and Go to Next"), C::review,
         QKeySequence(ca | Qt::Key_V)},
        {I::addNoteOnHunk, QStringLiteral("Add Note on Hunk"), C::review, QKeySequence(ca | Qt::Key_M)},
        {I::nextOpenNote, QStringLiteral("Next Open Note"), C::review, QKeySequence(ca | Qt::Key_N)},
        {I::previousOpenNote, QStringLiteral("Previous Open Note"), C::review, QKeySequence(ca | Qt::Key_P)},
        {I::openFileInEditor, QStringLiteral("Open File in Editor"), C::review, QKeySequence(ca | Qt::Key_E)},
        {I::findInDiff, QStringLiteral("Find in Diff"), C::review, QKeySequence(cas | Qt::Key_F)},
        {I::stageOrUnstage, QStringLiteral("Stage or Unstage"), C::review, QKeySequence(cas | Qt::Key_S)},
        {I::discardSelectedLines, QStringLiteral("Discard Selected Lines"), C::review,
         QKeySequence(cas | Qt::Key_Backspace)},
        // Ctrl+Alt+Shift+R starts the screen recorder on GNOME.
        {I::recordRound, QStringLiteral("Record Round"), C::review, QKeySequence(cas | Qt::Key_O)},
        {I::sendOpenNotes, QStringLiteral("Send Open Notes to Agent"), C::review,
         QKeySequence(cas | Qt::Key_N)},
        // Inside a text field Ctrl is free, and Ctrl+Enter is how Linux programs send a message.
        {I::commit, QStringLiteral("Commit"), C::commitText, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {I::saveNote, QStringLiteral("Save Note"), C::noteText, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {I::switcherNewSession, QStringLiteral("New Session"), C::switcher,
         QKeySequence(Qt::CTRL | Qt::Key_Return)},
        // Ctrl+Shift+P is the palette in Linux editors.
        {I::commandPalette, QStringLiteral("Command Palette…"), C::window, QKeySequence(cas | Qt::Key_P),
         QKeySequence(cs | Qt::Key_P)},
        {I::newRepository, QStringLiteral("New Repository…"), C::global, QKeySequence(cs | Qt::Key_N)},
        {I::openRepository, QStringLiteral("Open Repository…"), C::global, QKeySequence(cs | Qt::Key_O)},
        {I::welcomeWindow, QStringLiteral("Welcome Window"), C::global, QKeySequence(cas | Qt::Key_1)},
        {I::settings, QStringLiteral("Settings…"), C::global, QKeySequence(cs | Qt::Key_Comma)},
        {I::quit, QStringLiteral("Quit"), C::global, QKeySequence(cs | Qt::Key_Q)},
    };
}

// The key as its unshifted key: Qt reports Shift+[ as {, Shift+1 as ! and Shift+, as <.
int unshifted(int key) {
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
    case Qt::Key_Backtab:
        return Qt::Key_Tab;
    default:
        return key;
    }
}

} // namespace

const QList<KeyChord>& all() {
    static const QList<KeyChord> table = makeTable();
    return table;
}

const KeyChord& chord(ChordId id) {
    const KeyChord& found = all().at(static_cast<int>(id));
    Q_ASSERT(found.id == id);
    return found;
}

QKeySequence keys(ChordId id) {
    return chord(id).keys;
}

QList<QKeySequence> allKeys(ChordId id) {
    const KeyChord& found = chord(id);
    if (found.alternative.isEmpty()) return {found.keys};
    return {found.keys, found.alternative};
}

QString text(ChordId id) {
    return keys(id).toString(QKeySequence::NativeText);
}

QKeyCombination normalized(QKeyCombination pressed) {
    constexpr Qt::KeyboardModifiers chordModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    return QKeyCombination(pressed.keyboardModifiers() & chordModifiers, Qt::Key(unshifted(pressed.key())));
}

bool matches(QKeyCombination pressed, ChordId id) {
    const QKeyCombination key = normalized(pressed);
    const KeyChord& found = chord(id);
    return key == found.keys[0] || (!found.alternative.isEmpty() && key == found.alternative[0]);
}

bool sendsMessage(QKeyCombination pressed) {
    const QKeyCombination key = normalized(pressed);
    const Qt::Key plain = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    return QKeyCombination(key.keyboardModifiers() & ~Qt::ShiftModifier, plain) == keys(ChordId::commit)[0];
}

bool isProgramChord(QKeyCombination pressed) {
    const QKeyCombination key = normalized(pressed);
    return std::any_of(all().begin(), all().end(), [key](const KeyChord& chord) {
        const bool heard = chord.context == ChordContext::global || chord.context == ChordContext::window ||
                           chord.context == ChordContext::review ||
                           (chord.context == ChordContext::terminal && chord.id != ChordId::copy &&
                            chord.id != ChordId::paste);
        return heard &&
               (chord.keys[0] == key || (!chord.alternative.isEmpty() && chord.alternative[0] == key));
    });
}

bool overlap(ChordContext a, ChordContext b) {
    const auto focusBound = [](ChordContext context) {
        return context == ChordContext::terminal || context == ChordContext::commitText ||
               context == ChordContext::noteText || context == ChordContext::switcher;
    };
    return a == b || !focusBound(a) || !focusBound(b);
}

} // namespace corvask::KeyChords
