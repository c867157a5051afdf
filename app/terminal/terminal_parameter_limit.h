#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvask {

// Leaves out the parameters of a control sequence (CSI) beyond the 16 that libvterm 0.1.4 holds: it
// writes past its array on the 17th, so a program's output could crash the terminal. Sequences may be
// split across chunks.
class TerminalParameterLimit {
  public:
    static constexpr int mostArguments = 16; // what libvterm holds of a sequence

    // The chunk without the excess parameters: `data` itself when it has none, else a copy that stays
    // valid until the next call.
    QByteArrayView limited(QByteArrayView data);

  private:
    enum class State { ground, escape, parameters, intermediates };

    State state = State::ground;
    int separators = 0; // ';' and ':' seen in the sequence open now
    QByteArray rewritten;
};

} // namespace corvask
