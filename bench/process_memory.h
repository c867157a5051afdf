#pragma once

#include <QString>
#include <QStringList>

namespace corvask::bench {

// Resident memory of this process and of every process below it (git among them), in megabytes: what
// the program costs the machine, children counted. A child not yet past its exec is not counted: it
// shares this process's memory.
struct ProcessMemory {
    double programMB = 0;
    double childrenMB = 0;
    int children = 0;
    QStringList commands; // each child's memory and command line

    double totalMB() const { return programMB + childrenMB; }
    static ProcessMemory now();
};

// The peak resident memory of one command run to its end with its output thrown away, in megabytes.
double peakMemoryMB(const QString& directory, const QStringList& command);

} // namespace corvask::bench
