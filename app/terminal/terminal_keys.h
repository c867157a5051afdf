#pragma once

#include <Qt>

#include <optional>
#include <vterm.h>

class QKeyEvent;

namespace corvask::TerminalKeys {

// What a key press sends, in the terms of libvterm's keyboard (which writes xterm's sequences).
struct Press {
    std::optional<VTermKey> key; // a named key (arrows, function keys, Return …)
    char32_t character = 0;      // else a character, with the modifiers below
    VTermModifier modifiers = VTERM_MOD_NONE;
};

VTermModifier modifiers(Qt::KeyboardModifiers modifiers);

// The press for a key event; empty when the key sends nothing (a lone modifier, a dead key).
// Control with a letter becomes the letter with Control (a control code); Alt acts as Meta.
std::optional<Press> press(const QKeyEvent& event);

} // namespace corvask::TerminalKeys
