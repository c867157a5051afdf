#pragma once

#include "app/terminal/terminal_key.h"

#include <QByteArray>

struct VTerm;

namespace corvask {

// Keys, characters, mouse reports and focus changes as the bytes a program reads, encoded by libvterm for
// the modes the program set. libvterm writes them through its output callback into `output`; each call
// takes what is there, answers libvterm left in it included, so that none is lost or sent twice. Not
// thread-safe: the caller holds the terminal, as for any call into libvterm.
class TerminalInputEncoder {
  public:
    TerminalInputEncoder(VTerm* vt, QByteArray& output) : vt(vt), output(output) {}

    QByteArray key(TerminalKey key, TerminalModifiers modifiers);
    QByteArray character(char32_t character, TerminalModifiers modifiers);
    // Rows and columns of the screen, buttons as xterm numbers them.
    QByteArray mouseMove(int row, int column, TerminalModifiers modifiers);
    QByteArray mouseButton(int button, bool pressed, TerminalModifiers modifiers);
    // Empty when the program did not ask for focus reports.
    QByteArray focus(bool focused);

    bool bracketedPasteEnabled();
    // Filtered text, inside bracketed-paste markers when the program asked; `output` is left as it was.
    QByteArray pasted(const QByteArray& filtered);

  private:
    VTerm* vt;
    QByteArray& output;
};

} // namespace corvask
