/*
 * Times reading a repository's log against git log run with matching arguments. One benchmark
 * reads single pages, one the whole log with its graph rows, and one walks a merge-heavy log page
 * by page while placing the rows. The git side is put together from the program's own log
 * arguments and command prefix, so both sides ask for the same commits in the same format. The
 * whole-log benchmark also measures memory, and has to do so before its timed runs.
 */
#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/graph_lanes.h"
#include "kit/history/graph_row.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_walk.h"

#include <QFile>
#include <QProcess>

#include <climits>
#include <cstdio>
#include <memory>

namespace corvask::bench {
namespace {

// The history's page of commits.
constexpr int historyPage = 300;

// The first element of the fixed prefix is dropped and plain "git" takes its place; the options
// after it are kept.
QStringList gitCommand(const QStringList& arguments) {
    return QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) + arguments;
}

// The closing "--" ends the revisions, so git cannot take a scope argument for a path.
QStringList logArguments(int limit, int skip, const LogScope& scope) {
    return Commit::logArguments() << QStringLiteral("-n") << QString::number(limit)
                                  << QStringLiteral("--skip=%1").arg(skip) << scope.arguments()
                                  << QStringLiteral("--");
}

// Resident-set figures of this process, in kilobytes ("VmRSS", "VmHWM").
qint64 statusKilobytes(const char* field) {
    // A line such as "VmRSS:   1234 kB" gives 1234: the prefix is cut off, the blanks trimmed and
    // the first word read as a number. A file that cannot be opened or a field that is not there
    // gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Writing 5 to clear_refs makes Linux set the peak resident size back to the current one. Without
// it VmHWM would still show a peak reached earlier, for instance while the repository was
// generated.
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The raw log of the whole scope, written where git writes when nobody reads it.
void gitLog(const QString& repo, const LogScope& scope) {
    QProcess git;
    git.setWorkingDirectory(repo);
    git.setStandardOutputFile(QProcess::nullDevice());
    git.setStandardErrorFile(QProcess::nullDevice());
    const QStringList command = gitCommand(logArguments(INT_MAX, 0, scope));
    git.start(command.first(), command.mid(1));
    // -1 waits without limit; the default of 30 seconds could return before a long log is done.
    git.waitForFinished(-1);
}

void logPage(const Context& context) {
    RepoShape shape;
    shape.commits = context.size(200000, 2000);
    shape.files = 50;
    shape.linesPerFile = 5;
    shape.filesPerCommit = 1;
    shape.mergeEvery = 50;
    shape.checkout = false;
    const QString repo = generatedRepository(context, shape);
    const Repository repository(repo);
    // The second page lies deep in the log, where git first has to walk past all the skipped
    // commits.
    for (const int skip : {0, context.size(30000, 300)}) {
        const auto [ours, git] = medianPairMs(
            5, [&] { repository.log(LogScope::head(), std::nullopt, 300, skip); },
            [&] { runQuietly(repo, gitCommand(logArguments(300, skip, LogScope::head()))); });
        report(QStringLiteral("log-page (skip %1)").arg(skip), ours, git, 1.2);
    }
}

void logWhole(const Context& context) {
    const QString repo = generatedRepository(context, RepoShape::laneHistory(context.size(1000000, 3000)));
    const Repository repository(repo);
    const int runs = 3;

    qsizetype commits = 0;
    // Used twice, once alone for memory and then in the timed runs. Both lists are freed when it
    // returns, so the memory they took shows in the peak (VmHWM) and no longer reliably in the
    // current size.
    auto ours = [&] {
        const QList<Commit> log = repository.log(LogScope::all(), std::nullopt, INT_MAX, 0);
        const QList<GraphRow> rows = GraphRow::rows(log);
        commits = log.size();
    };
    // Memory first, while the process has not yet grown for earlier runs.
    const qint64 before = statusKilobytes("VmRSS");
    resetPeakMemory();
    ours();
    const qint64 peak = statusKilobytes("VmHWM");

    const auto [oursMs, gitMs] = medianPairMs(runs, ours, [&] { gitLog(repo, LogScope::all()); });
    report(QStringLiteral("log-whole"), oursMs, gitMs, 1.3);
    // Growth in kilobytes is turned into bytes per commit: 300,000 kB over 1,000,000 commits
    // prints 307. An empty log prints 0 instead of dividing by zero.
    std::printf("log-whole: %lld commits, peak memory %.0f bytes per commit\n", (long long)commits,
                commits ? double(peak - before) * 1024 / double(commits) : 0.0);
    std::fflush(stdout);
}

// The whole log with its graph, as the history window reads it, of a history of merged topics and
// thousands of refs whose graph grows wide.
void logMerges(const Context& context) {
    const QString repo = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    const Repository repository(repo);
    const int runs = 7;
    // The same repository is read twice, from all refs and from HEAD alone.
    for (const auto& [scope, name] : {std::pair{LogScope::all(), QStringLiteral("log-merges")},
                                      std::pair{LogScope::head(), QStringLiteral("log-merges (head)")}}) {
        // As the history reads it to its end: a walk of the log, and each page's rows laid out as it
        // is taken while the walk reads on.
        const auto [oursMs, gitMs] = medianPairMs(
            runs,
            [&] {
                const std::unique_ptr<LogWalk> walk = LogWalk::start(repository, scope, std::nullopt);
                // Walk, lanes and rows are made anew in each run, so no run starts from what the
                // last one left. The lanes live across pages, because the rows of one page
                // continue the graph of the page before.
                GraphLanes lanes;
                QList<GraphRow> rows;
                while (!walk->atEnd())
                    for (const Commit& commit : walk->take(historyPage))
                        rows.append(lanes.place(commit));
            },
            [&] { gitLog(repo, scope); });
        report(name, oursMs, gitMs, 1.2);

        // Read once outside the timing, so that the graph figure covers only the layout of the
        // rows. The rows of the last run remain for finding the widest one.
        const QList<Commit> log = repository.log(scope, std::nullopt, INT_MAX, 0);
        QList<GraphRow> rows;
        const double graphMs = medianMs(runs, [&] { rows = GraphRow::rows(log); });
        int widest = 0;
        for (const GraphRow& row : std::as_const(rows))
            widest = std::max(widest, row.width);
        std::printf(
            "%s: %lld commits, %lld merges, widest row %d lanes, graph alone %.2f ms\n", qPrintable(name),
            (long long)log.size(),
            (long long)std::count_if(log.cbegin(), log.cend(), [](const Commit& c) { return c.isMerge(); }),
            widest, graphMs);
        std::fflush(stdout);
    }
}

} // namespace

CORVASK_BENCHMARK("log-merges", logMerges);
CORVASK_BENCHMARK("log-page", logPage);
CORVASK_BENCHMARK("log-whole", logWhole);

} // namespace corvask::bench
