/*
 * Copies a text one UTF-16 unit at a time without most control characters, so surrogate pairs pass
 * whole and empty text stays empty.
 */
#include "app/terminal/terminal_paste.h"

namespace corvask {

QString TerminalPaste::filtered(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f);
        if (!control || u == '\t' || u == '\n' || u == '\r') out.append(c);
    }
    return out;
}

} // namespace corvask
