/*
 * Passes keys, characters, mouse events and focus changes to libvterm, which writes the bytes into
 * a buffer this class only refers to. Each of those calls then empties the buffer into its return
 * value. Pasted text goes another way: libvterm is only probed for the mode, and the markers are
 * added here.
 */
#include "app/terminal/terminal_input_encoder.h"

#include <vterm.h>

#include <utility>

namespace corvask {

namespace {

VTermKey vtermKey(TerminalKey key) {
    switch (key) {
    case TerminalKey::enter:
        return VTERM_KEY_ENTER;
    case TerminalKey::keypadEnter:
        return VTERM_KEY_KP_ENTER;
    case TerminalKey::tab:
        return VTERM_KEY_TAB;
    case TerminalKey::backspace:
        return VTERM_KEY_BACKSPACE;
    case TerminalKey::escape:
        return VTERM_KEY_ESCAPE;
    case TerminalKey::up:
        return VTERM_KEY_UP;
    case TerminalKey::down:
        return VTERM_KEY_DOWN;
    case TerminalKey::left:
        return VTERM_KEY_LEFT;
    case TerminalKey::right:
        return VTERM_KEY_RIGHT;
    case TerminalKey::insert:
        return VTERM_KEY_INS;
    case TerminalKey::deleteKey:
        return VTERM_KEY_DEL;
    case TerminalKey::home:
        return VTERM_KEY_HOME;
    case TerminalKey::end:
        return VTERM_KEY_END;
    case TerminalKey::pageUp:
        return VTERM_KEY_PAGEUP;
    case TerminalKey::pageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    // Relies on f1 to f12 being consecutive: f5 is four past f1, so `function` is 5. A named key
    // without a case above would also end up here.
    const int function = static_cast<int>(key) - static_cast<int>(TerminalKey::f1) + 1;
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(function));
}

VTermModifier vtermModifiers(TerminalModifiers modifiers) {
    int out = VTERM_MOD_NONE;
    if (modifiers & TerminalModifier::shift) out |= VTERM_MOD_SHIFT;
    if (modifiers & TerminalModifier::alt) out |= VTERM_MOD_ALT;
    if (modifiers & TerminalModifier::control) out |= VTERM_MOD_CTRL;
    return static_cast<VTermModifier>(out);
}

} // namespace

QByteArray TerminalInputEncoder::key(TerminalKey key, TerminalModifiers modifiers) {
    vterm_keyboard_key(vt, vtermKey(key), vtermModifiers(modifiers));
    return std::exchange(output, {});
}

QByteArray TerminalInputEncoder::character(char32_t character, TerminalModifiers modifiers) {
    vterm_keyboard_unichar(vt, character, vtermModifiers(modifiers));
    return std::exchange(output, {});
}

QByteArray TerminalInputEncoder::mouseMove(int row, int column, TerminalModifiers modifiers) {
    vterm_mouse_move(vt, row, column, vtermModifiers(modifiers));
    return std::exchange(output, {});
}

// No position is passed: libvterm reports the button at the place of the last mouseMove, so that
// call has to come first.
QByteArray TerminalInputEncoder::mouseButton(int button, bool pressed, TerminalModifiers modifiers) {
    vterm_mouse_button(vt, button, pressed, vtermModifiers(modifiers));
    return std::exchange(output, {});
}

QByteArray TerminalInputEncoder::focus(bool focused) {
    VTermState* state = vterm_obtain_state(vt);
    if (focused)
        vterm_state_focus_in(state);
    else
        vterm_state_focus_out(state);
    return std::exchange(output, {});
}

bool TerminalInputEncoder::bracketedPasteEnabled() {
    // libvterm keeps the mode to itself; it shows in what it would send at the start of a paste.
    const qsizetype before = output.size();
    // Writes the opening marker only when the mode is on, so growth of `output` is the answer.
    vterm_keyboard_start_paste(vt);
    const bool enabled = output.size() > before;
    vterm_keyboard_end_paste(vt);
    // Drops the probe's markers but keeps replies already waiting: with 10 bytes there, the 6-byte
    // marker makes 16, and the cut returns to 10.
    output.truncate(before);
    return enabled;
}

// The text goes between the markers unchanged, so a closing marker inside it would end the paste
// early for the program.
QByteArray TerminalInputEncoder::pasted(const QByteArray& filtered) {
    if (!bracketedPasteEnabled()) return filtered;
    return QByteArrayLiteral("\x1b[200~") + filtered + QByteArrayLiteral("\x1b[201~");
}

} // namespace corvask
