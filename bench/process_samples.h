#pragma once

#include <QString>
#include <QStringList>

namespace corvask::bench {

// One line of a benchmark's figures, as report() prints it.
struct ReportedLine {
    QString name;
    double ours = 0;
    double peer = 0;
    double target = 0;
    QString peerName;
    QString unit;

    double ratio() const { return peer > 0 ? ours / peer : 0; }
};

// A benchmark run in several processes of its own, one after another. Each process hands its lines to
// the parent through a file, and the parent reports each line from the process whose ratio is the
// median, so that one process's luck decides none.
namespace ProcessSamples {

// Whether this process hands its lines to a parent rather than printing them.
bool isSampling();
void record(const ReportedLine& line);

// Runs this program with `arguments` in `processes` processes, one after another, then reports every
// line they handed over. False when a process failed.
bool run(const QStringList& arguments, int processes);

} // namespace ProcessSamples

} // namespace corvask::bench
