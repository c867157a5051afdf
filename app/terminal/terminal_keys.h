#pragma once

#include "app/terminal/terminal_key.h"

#include <Qt>

#include <optional>

class QKeyEvent;

namespace corvask::TerminalKeys {

// What a key press sends: a named key or a character, with modifiers (the terminal writes xterm's
// sequences for them).
struct Press {
    std::optional<TerminalKey> key; // a named key (arrows, function keys, Return …)
    char32_t character = 0;         // else a character, with the modifiers below
    TerminalModifiers modifiers;
};

TerminalModifiers modifiers(Qt::KeyboardModifiers modifiers);

// The press for a key event; empty when the key sends nothing (a lone modifier, a dead key).
// Control with a letter becomes the letter with Control (a control code); Alt acts as Meta.
std::optional<Press> press(const QKeyEvent& event);

} // namespace corvask::TerminalKeys
