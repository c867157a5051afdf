#pragma once

#include <QByteArray>

namespace corvask {

// Follows the private modes and queries in a program's output that libvterm drops silently: the
// colour-scheme query (CSI ? 996 n) and the mode that asks for scheme change reports (CSI ? 2031 h/l).
// Sequences may be split across chunks.
class TerminalModeScanner {
public:
    struct Findings {
        int schemeQueries = 0; // CSI ? 996 n seen
    };

    Findings scan(const char* data, qsizetype size);

    bool schemeReportsEnabled() const { return schemeReports; }

private:
    enum class State { ground, escape, csiStart, privateParameters, otherCsi };

    void finishPrivate(char final, Findings& findings);

    State state = State::ground;
    bool schemeReports = false;
    int parameters[8] = {};
    int count = 0;
};

} // namespace corvask
