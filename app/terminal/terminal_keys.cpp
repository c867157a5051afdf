#include "app/terminal/terminal_keys.h"

#include <QKeyEvent>

namespace corvask {

TerminalModifiers TerminalKeys::modifiers(Qt::KeyboardModifiers modifiers) {
    TerminalModifiers out;
    if (modifiers & Qt::ShiftModifier) out |= TerminalModifier::shift;
    if (modifiers & Qt::AltModifier) out |= TerminalModifier::alt;
    if (modifiers & Qt::ControlModifier) out |= TerminalModifier::control;
    return out;
}

namespace {

std::optional<TerminalKey> namedKey(int key, bool keypad) {
    switch (key) {
    case Qt::Key_Return:
        return TerminalKey::enter;
    case Qt::Key_Enter:
        return keypad ? TerminalKey::keypadEnter : TerminalKey::enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return TerminalKey::tab;
    case Qt::Key_Backspace:
        return TerminalKey::backspace;
    case Qt::Key_Escape:
        return TerminalKey::escape;
    case Qt::Key_Up:
        return TerminalKey::up;
    case Qt::Key_Down:
        return TerminalKey::down;
    case Qt::Key_Left:
        return TerminalKey::left;
    case Qt::Key_Right:
        return TerminalKey::right;
    case Qt::Key_Insert:
        return TerminalKey::insert;
    case Qt::Key_Delete:
        return TerminalKey::deleteKey;
    case Qt::Key_Home:
        return TerminalKey::home;
    case Qt::Key_End:
        return TerminalKey::end;
    case Qt::Key_PageUp:
        return TerminalKey::pageUp;
    case Qt::Key_PageDown:
        return TerminalKey::pageDown;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<TerminalKey>(static_cast<int>(TerminalKey::f1) + (key - Qt::Key_F1));
    return std::nullopt;
}

// The code Control makes of a character on a VT220 keyboard; other characters stay as they are.
char32_t controlCode(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    switch (c) {
    case ' ':
    case '@':
    case '2':
        return 0x00;
    case '[':
    case '3':
        return 0x1b;
    case '\\':
    case '4':
        return 0x1c;
    case ']':
    case '5':
        return 0x1d;
    case '^':
    case '~':
    case '6':
        return 0x1e;
    case '_':
    case '/':
    case '7':
        return 0x1f;
    case '?':
    case '8':
        return 0x7f;
    default:
        return c;
    }
}

} // namespace

std::optional<TerminalKeys::Press> TerminalKeys::press(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    Press out;
    out.modifiers = modifiers(held);
    const int key = event.key();
    if (const auto named = namedKey(key, held & Qt::KeypadModifier)) {
        out.key = named;
        if (key == Qt::Key_Backtab) out.modifiers |= TerminalModifier::shift;
        return out;
    }
    // With Control or Alt the key, not the text, says which character: the text is already a control
    // code or a composed character on some keyboards. Control codes are made here as xterm makes them
    // (libvterm would send Control-I, -J, -M and -[ as CSI u sequences, which shells do not read).
    if (held & (Qt::ControlModifier | Qt::AltModifier)) {
        const TerminalModifiers meta =
            (held & Qt::AltModifier) ? TerminalModifier::alt : TerminalModifier::none;
        char32_t character = 0;
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            const bool upper = (held & Qt::ShiftModifier) && !(held & Qt::ControlModifier);
            character = static_cast<char32_t>((upper ? 'A' : 'a') + (key - Qt::Key_A));
        } else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
            character = static_cast<char32_t>(key);
            const QString text = event.text();
            if (!(held & Qt::ControlModifier) && text.size() == 1 && text.at(0).isPrint())
                character = text.at(0).unicode();
        }
        if (character != 0) {
            out.modifiers = meta;
            out.character = (held & Qt::ControlModifier) ? controlCode(character) : character;
            return out;
        }
    }
    const QString text = event.text();
    if (text.isEmpty()) return std::nullopt;
    const QList<uint> codes = text.toUcs4();
    if (codes.size() != 1) return std::nullopt; // several characters come through `text` as typed text
    out.character = codes.front();
    // The text is already shifted.
    out.modifiers.setFlag(TerminalModifier::shift, false);
    if (out.character < 0x20 || out.character == 0x7f) {
        // A control code in the text (Control held on a key we do not know): send it as it is.
        out.modifiers = {};
    }
    return out;
}

} // namespace corvask
