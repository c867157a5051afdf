/*
 * Runs the benchmark program several times as child processes and reports, for each line name, the
 * figures of the process with the median ratio. run puts the path of a temporary file into each
 * child's environment; in the child, isSampling sees that variable and record appends to the file.
 * When the children have ended, the parent decodes the file, groups the lines by name and passes
 * the middle one to report. encoded and decoded must agree on the six fields and their order.
 */
#include "bench/process_samples.h"

#include "bench/bench.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace corvask::bench::ProcessSamples {

namespace {

// The file a sampling process appends its lines to, one per line, its fields apart by tabs.
constexpr char samplesVariable[] = "CORVASK_BENCH_SAMPLES";

// Seventeen significant digits bring a double back from text unchanged, so the parent computes the
// child's exact ratio. Tabs and newlines are separators, so no text field may contain one.
QByteArray encoded(const ReportedLine& line) {
    return QStringList{line.name,
                       QString::number(line.ours, 'g', 17),
                       QString::number(line.peer, 'g', 17),
                       QString::number(line.target, 'g', 17),
                       line.peerName,
                       line.unit}
               .join(QLatin1Char('\t'))
               .toUtf8() +
           '\n';
}

std::optional<ReportedLine> decoded(const QByteArray& text) {
    const QStringList fields = QString::fromUtf8(text).split(QLatin1Char('\t'));
    if (fields.size() != 6) return std::nullopt;
    return ReportedLine{
        fields[0], fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(), fields[4], fields[5]};
}

bool runOnce(const QStringList& arguments, const QString& samples) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(samplesVariable), samples);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Text still buffered here would otherwise come out after the child's, since both write to the
    // same output.
    std::fflush(stdout);
    child.start(ownProgram(), arguments);
    // The -1 waits without a limit; the default would give up after 30 seconds.
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace

bool isSampling() {
    return !qEnvironmentVariableIsEmpty(samplesVariable);
}

void record(const ReportedLine& line) {
    QFile file(qEnvironmentVariable(samplesVariable));
    // Appending keeps the lines of the processes that ran before. A line that cannot be written
    // aborts the process, which runOnce sees as a failure, so run returns false rather than taking
    // a median with a sample missing.
    if (!file.open(QIODevice::Append) || file.write(encoded(line)) < 0)
        qFatal("cannot hand the line %s to the parent", qPrintable(line.name));
}

bool run(const QStringList& arguments, int processes) {
    QTemporaryDir folder;
    const QString samples = folder.filePath(QStringLiteral("lines"));
    for (int process = 0; process < processes; ++process)
        if (!runOnce(arguments, samples)) return false;

    QFile file(samples);
    // The first recorded line creates the file, so a benchmark that recorded nothing ends here
    // with false.
    if (!file.open(QIODevice::ReadOnly)) return false;
    // In the order the benchmark reports them.
    QStringList names;
    // A std::map iterates by key, which is why the order of first appearance is kept apart in
    // names.
    std::map<QString, std::vector<ReportedLine>> lines;
    while (!file.atEnd()) {
        // readLine keeps the newline, which would otherwise end up in the unit.
        const std::optional<ReportedLine> line = decoded(file.readLine().chopped(1));
        if (!line) return false;
        if (!lines.count(line->name)) names.append(line->name);
        lines[line->name].push_back(*line);
    }
    for (const QString& name : names) {
        std::vector<ReportedLine>& taken = lines[name];
        std::sort(taken.begin(), taken.end(),
                  [](const ReportedLine& a, const ReportedLine& b) { return a.ratio() < b.ratio(); });
        // With an even count this is the upper of the two middle ones: of the ratios 0.9, 1.0, 1.2
        // and 1.5 it takes 1.2. Nothing is averaged, so ours and peer come from the same process.
        const ReportedLine& middle = taken[taken.size() / 2];
        report(middle.name, middle.ours, middle.peer, middle.target, middle.peerName, middle.unit);
        QStringList ratios;
        for (const ReportedLine& line : taken)
            ratios.append(QString::number(line.ratio(), 'f', 2));
        std::printf("%s: ratio in each of %zu processes: %s\n", qPrintable(name), taken.size(),
                    qPrintable(ratios.join(QLatin1Char(' '))));
    }
    std::fflush(stdout);
    return true;
}

} // namespace corvask::bench::ProcessSamples
