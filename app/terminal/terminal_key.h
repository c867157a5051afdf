#pragma once

#include <QFlags>

namespace corvask {

// The named keys a terminal encodes (xterm's sequences); every other key sends a character.
enum class TerminalKey {
    enter,
    keypadEnter,
    tab,
    backspace,
    escape,
    up,
    down,
    left,
    right,
    insert,
    deleteKey,
    home,
    end,
    pageUp,
    pageDown,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

enum class TerminalModifier { none = 0, shift = 1, alt = 2, control = 4 };
Q_DECLARE_FLAGS(TerminalModifiers, TerminalModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(TerminalModifiers)

} // namespace corvask
