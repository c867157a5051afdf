#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace corvask::bench {

struct Context {
    bool quick = false;         // tiny sizes: only proves the benchmark still builds and runs
    QString repositoriesFolder; // generated repositories are kept here between runs
    // A size that shrinks to `small` under --quick.
    int size(int full, int small) const { return quick ? small : full; }
};

using Benchmark = std::function<void(const Context&)>;

// Lines of a few milliseconds move between two processes by as much as their margin (where the threads
// land, how the heap lies), so their benchmarks run in this many processes and each line reports the
// process whose ratio is the median.
constexpr int shortLineProcesses = 5;

struct Registered {
    Benchmark run;
    int processes = 1;
};

// Registered at static-initialisation time by CORVASK_BENCHMARK and CORVASK_SHORT_BENCHMARK.
bool add(const char* name, Benchmark benchmark, int processes = 1);

// The middle of the values (the upper one of an even count); 0 for none.
double median(QList<double> values);

// Median wall time of at least `runs` calls, in milliseconds. Asked for several, a short body is called
// on until about a second has been measured (at most 200 calls), so that the machine's noise evens out in
// the median; asked for one, it is timed once.
double medianMs(int runs, const std::function<void()>& body);

// Medians of at least `runs` calls of each body, called in turn, so a machine that grows busier or quieter
// meanwhile weighs on both alike; short bodies are called on as in medianMs.
std::pair<double, double> medianPairMs(int runs, const std::function<void()>& first,
                                       const std::function<void()>& second);

// Prints "NAME: ours=… ms git=… ms ratio=… target<=…", in another unit when given. In a process that samples
// for a parent (see ProcessSamples), the line goes to the parent's file instead.
void report(const QString& name, double oursMs, double peerMs, double target,
            const QString& peer = QStringLiteral("git"), const QString& unit = QStringLiteral("ms"));

// This program, to start again: the very file running, even once a build has replaced it.
inline QString ownProgram() {
    return QStringLiteral("/proc/self/exe");
}

// Runs a command (no shell) to completion with its output thrown away; fails loudly.
void runQuietly(const QString& directory, const QStringList& command, const QByteArray& input = {});

// While it lives, the settings and data folders (XDG_CONFIG_HOME, XDG_DATA_HOME) are in a temporary
// home, so a model under measure never reads or writes the user's own.
class PrivateHome {
  public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

  private:
    QTemporaryDir home;
    QByteArray config;
    QByteArray data;
};

} // namespace corvask::bench

#define CORVASK_BENCHMARK_CAT2(a, b) a##b
#define CORVASK_BENCHMARK_CAT(a, b) CORVASK_BENCHMARK_CAT2(a, b)
#define CORVASK_BENCHMARK(name, function)                                                                    \
    static const bool CORVASK_BENCHMARK_CAT(registered_, __LINE__) = corvask::bench::add(name, function)
#define CORVASK_SHORT_BENCHMARK(name, function)                                                              \
    static const bool CORVASK_BENCHMARK_CAT(registered_, __LINE__) =                                         \
        corvask::bench::add(name, function, corvask::bench::shortLineProcesses)
