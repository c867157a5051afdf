#pragma once

#include <QString>

namespace corvask::TerminalPaste {

// Pasted text without ESC, DEL, C1 and the C0 controls but TAB, LF and CR, so a paste can neither end
// the bracketed paste around it nor send control keys.
QString filtered(const QString& text);

} // namespace corvask::TerminalPaste
