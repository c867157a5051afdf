#pragma once

#include "app/terminal/terminal_color_query.h"

#include <QByteArray>

#include <array>

namespace corvask {

// Follows the private modes and queries in a program's output that libvterm drops silently: the
// colour-scheme query (CSI ? 996 n) and the mode that asks for scheme change reports (CSI ? 2031 h/l).
// Sequences may be split across chunks. It also says where a string sequence (OSC, DCS …) that is still
// open at the end of a chunk began: libvterm 0.1.4 loses a string split between two writes, so the
// caller holds such a tail back until the rest arrives. And it tells how each colour query (OSC 10, 11, 12
// or 4 asking "?") ended, which libvterm does not: xterm answers with the same terminator.
class TerminalModeScanner {
  public:
    struct Findings {
        int schemeQueries = 0; // CSI ? 996 n seen
        // Where the sequence still open at the end began: an offset in this chunk, or -1 when none is
        // open or it began in an earlier chunk (`openBefore`).
        qsizetype openFrom = -1;
        bool openBefore = false;
        // The terminator of each colour query that ended here, in order: BEL or '\\' for ST.
        QByteArray colorQueryEnds;
    };

    Findings scan(const char* data, qsizetype size);

    bool schemeReportsEnabled() const { return schemeReports; }

  private:
    enum class State { ground, escape, csiStart, privateParameters, otherCsi, string, stringEscape };

    void finishPrivate(char final, Findings& findings);
    void finishString(char terminator, Findings& findings);

    State state = State::ground;
    bool schemeReports = false;
    int parameters[8] = {};
    int count = 0;
    bool osc = false; // the string open now is an OSC, whose body begins as kept here
    qsizetype bodyLength = 0;
    std::array<char, TerminalColorQuery::longestBody + 1> body{};
};

} // namespace corvask
