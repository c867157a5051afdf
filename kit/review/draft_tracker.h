#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvask {

// A conservative count of the characters typed into an agent's prompt and not yet sent: it only has to
// tell an empty prompt from one that may hold something.
namespace DraftTracker {

// One key press as the keyboard monitor sees it.
struct Keystroke {
    bool isReturn = false; // Return or the keypad's Enter
    QString characters;    // ignoring modifiers other than Shift; U+007F for Backspace, U+F728 for Delete
    bool control = false;
    bool option = false;
    bool shift = false;
    bool command = false;
    bool composing = false; // an input-method composition is in progress
};

// The private-use characters the keyboard gives Backspace and the forward-delete key.
inline constexpr char16_t backspace = 0x7f;
inline constexpr char16_t forwardDelete = 0xf728;

// User-perceived characters (extended grapheme clusters), as the count counts them.
int characterCount(const QString& text);

// The count after one key press.
int apply(const Keystroke& keystroke, int count);
// The count after a chunk of input was sent to the agent: a bracketed paste adds its characters (at least
// one).
int pastedCharacters(QByteArrayView bytes, int count);

} // namespace DraftTracker

} // namespace corvask
