#include "bench/bench.h"

#include "bench/process_samples.h"

#include "kit/process/child_process.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace corvask::bench {

std::map<QString, Registered>& registry() {
    static std::map<QString, Registered> benchmarks;
    return benchmarks;
}

bool add(const char* name, Benchmark benchmark, int processes) {
    registry()[QString::fromUtf8(name)] = Registered{std::move(benchmark), processes};
    return true;
}

namespace {

double elapsedMs(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

namespace {

// A few milliseconds of work swings by more than a fifth between two samples on a machine that others keep
// busy: short bodies are sampled on, up to this much measured time, so that their median holds still.
constexpr double sampledMsFloor = 1000;
constexpr int sampleCap = 200;

// Whether another sample is wanted after `taken` of them, which measured `totalMs` together. One run asked
// for is one timing: its caller takes the median of its own runs, or times a step that happens once.
bool samplesWanted(int taken, int runs, double totalMs) {
    if (taken < std::max(1, runs)) return true;
    return runs > 1 && totalMs < sampledMsFloor && taken < sampleCap;
}

} // namespace

double medianMs(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    double total = 0;
    while (samplesWanted(int(times.size()), runs, total)) {
        times.push_back(elapsedMs(body));
        total += times.back();
    }
    return median(std::move(times));
}

std::pair<double, double> medianPairMs(int runs, const std::function<void()>& first,
                                       const std::function<void()>& second) {
    std::vector<double> firstTimes, secondTimes;
    double total = 0;
    while (samplesWanted(int(firstTimes.size()), runs, total)) {
        firstTimes.push_back(elapsedMs(first));
        secondTimes.push_back(elapsedMs(second));
        total += std::min(firstTimes.back(), secondTimes.back());
    }
    return {median(std::move(firstTimes)), median(std::move(secondTimes))};
}

void report(const QString& name, double oursMs, double peerMs, double target, const QString& peer,
            const QString& unit) {
    if (ProcessSamples::isSampling()) {
        ProcessSamples::record({name, oursMs, peerMs, target, peer, unit});
        return;
    }
    const double ratio = peerMs > 0 ? oursMs / peerMs : 0;
    std::printf("%s: ours=%.2f %s %s=%.2f %s ratio=%.2f target<=%.2f\n", qPrintable(name), oursMs,
                qPrintable(unit), qPrintable(peer), peerMs, qPrintable(unit), ratio, target);
    std::fflush(stdout);
}

void runQuietly(const QString& directory, const QStringList& command, const QByteArray& input) {
    ChildProcessRequest request;
    request.program = QStringLiteral("/usr/bin/env");
    request.arguments = command;
    request.directory = directory;
    if (!input.isEmpty()) request.input = input;
    const ChildProcessResult result = ChildProcess::run(request);
    if (result.exitStatus != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(command.join(QLatin1Char(' '))),
                     result.standardError.constData());
        std::exit(1);
    }
}

namespace {
void restore(const char* name, const QByteArray& value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

PrivateHome::PrivateHome() : config(qgetenv("XDG_CONFIG_HOME")), data(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
}

PrivateHome::~PrivateHome() {
    restore("XDG_CONFIG_HOME", config);
    restore("XDG_DATA_HOME", data);
}

} // namespace corvask::bench
