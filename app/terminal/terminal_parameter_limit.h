#pragma once

#include "app/terminal/terminal_pen_walk.h"

#include <QByteArray>
#include <QByteArrayView>

namespace corvask {

// Keeps the parameters of a control sequence (CSI) within what libvterm 0.1.4 reads safely: it leaves out
// those beyond the 16 that libvterm holds (it writes past its array on the 17th), and writes a number
// larger than the terminal reads as the largest (libvterm's own reading overflows, or misreads it), and
// gives a colour's selector that ends a pen sequence a palette (libvterm would read one left by an earlier
// sequence). So a program's output cannot crash the terminal, and shows the same whatever the terminal
// gave libvterm before. Sequences may be split across chunks.
class TerminalParameterLimit {
  public:
    static constexpr int mostArguments = 16; // what libvterm holds of a sequence

    // The chunk within the limits: `data` itself when it needs nothing changed, else a copy that stays
    // valid until the next call.
    QByteArrayView limited(QByteArrayView data);

  private:
    enum class State { ground, escape, parameters, intermediates };

    State state = State::ground;
    // Of the sequence open now:
    int separators = 0;     // ';' and ':' seen
    bool leading = false;   // no parameter yet: '<' to '?' are leaders, not its end
    bool hasLeader = false; // so it is no pen sequence
    TerminalPenWalk penWalk;
    // The number being read goes out once it ends, as it came or, when it is too large or was held,
    // written anew.
    bool inNumber = false;
    bool holding = false; // its digits are not in what went out: a control came amid them, or a chunk's end
    int number = 0;
    QByteArray rewritten;
};

} // namespace corvask
