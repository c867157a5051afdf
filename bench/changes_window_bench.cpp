#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "bench/repo_generator.h"

#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "kit/git/git.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <ctime>
#include <functional>

namespace corvask::bench {
namespace {

constexpr int hangLimitMs = 600'000;
// Set in a launch of this program that opens one window: the repository to open.
constexpr char openingVariable[] = "CORVASK_BENCH_OPENING";

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Every tenth tracked file gets one more line, once: the mark keeps the edit between runs.
void editEveryTenth(const QString& repo, int files) {
    const QString mark = repo + QStringLiteral("/.git/edited-every-tenth");
    if (QFileInfo::exists(mark)) return;
    for (int file = 0; file < files; file += 10) {
        QFile text(repo + QStringLiteral("/src/dir%1/file%2.txt").arg(file % 20).arg(file));
        if (!text.open(QIODevice::Append)) qFatal("changes-window: cannot open file %d", file);
        text.write("edited for changes-window\n");
    }
    QFile done(mark);
    if (!done.open(QIODevice::WriteOnly)) qFatal("changes-window: cannot mark the edit");
}

// In a launch of its own: the folder opened as the program opens the one it is started with, until its
// changes are listed and painted, by name and then with their line counts. Prints when each was (the
// monotonic clock, so the launcher can time from the launch), the longest main-thread stall from the
// opening until the window has settled, and the count.
void openOnce(const QString& repo) {
    const PrivateHome home;
    CorvaskApp app;
    // A beat of a few milliseconds lets the thread sleep between beats, as a window's thread does.
    Heartbeat heartbeat(2);
    heartbeat.start();
    bool asked = false;
    Preferences::shared().whenLoaded(&app, [&] {
        app.launch({repo});
        asked = true;
    });
    QElapsedTimer clock;
    clock.start();
    RepositoryModel* model = nullptr;
    const auto loaded = [&model] {
        return ChangesState::of(*model).hasLoaded() && !ChangesState::of(*model).isLoading();
    };
    // Until `shown` holds, then the publish's rows are painted on the next pass.
    const auto paintedWhen = [&](const std::function<bool()>& shown) {
        while (!model || !shown()) {
            if (clock.elapsed() > hangLimitMs) qFatal("changes-window: the load never ended");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!model && asked && !app.repositoryWindows().isEmpty())
                model = RepositoryRegistry::shared().model(repo);
        }
        QCoreApplication::processEvents();
        return monotonicMs();
    };
    const double names =
        paintedWhen([&] { return !ChangesState::of(*model).changes().isEmpty() || loaded(); });
    const double counts = loaded() ? names : paintedWhen(loaded);
    // What the publish set off (rows, paints, highlighting) is part of the opening.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double stall = heartbeat.stopMs();
    std::printf("names=%.3f counts=%.3f stall=%.3f ran=%.3f listed=%lld\n", names, counts, stall,
                heartbeat.longestRanMs(), qint64(ChangesState::of(*model).changes().size()));
    std::fflush(stdout);
}

struct Opening {
    double namesMs = 0;  // from the launch until the names were painted
    double countsMs = 0; // until the line counts were
    double stallMs = 0;
    // Of the longest stall, the time the GUI thread ran: the rest it waited for a processor.
    double stallRanMs = 0;
    qsizetype listed = 0;
};

// This program launched to open the repository, from the launch until its list was painted.
Opening launchOpening(const QString& repo) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(openingVariable), repo);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double launched = monotonicMs();
    child.start(ownProgram(), {QStringLiteral("changes-window")});
    if (!child.waitForFinished(hangLimitMs) || child.exitCode() != 0)
        qFatal("changes-window: the opening failed");
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("names=([0-9.]+) counts=([0-9.]+) stall=([0-9.]+) ran=([0-9.]+) listed=([0-9]+)"))
            .match(said);
    if (!match.hasMatch()) qFatal("changes-window: the opening said %s", qPrintable(said));
    return {match.captured(1).toDouble() - launched, match.captured(2).toDouble() - launched,
            match.captured(3).toDouble(), match.captured(4).toDouble(),
            qsizetype(match.captured(5).toLongLong())};
}

// The program launched on a large tree with many changed files, until its window lists the changes by
// name, against `git status` listing them with every untracked file, run in turn with it; then until
// their line counts show; and the longest main-thread stall meanwhile against a frame budget.
void changesWindow(const Context& context) {
    const QString opening = qEnvironmentVariable(openingVariable);
    if (!opening.isEmpty()) {
        openOnce(opening);
        return;
    }
    for (const int files : {context.size(200'000, 200), context.size(50'000, 100)}) {
        RepoShape shape;
        shape.commits = 1;
        shape.files = files;
        shape.linesPerFile = 4;
        shape.filesPerCommit = 1;
        const QString repo = generatedRepository(context, shape);
        editEveryTenth(repo, shape.files);
        const Git git(repo);
        const QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                 QStringLiteral("-uall")};
        // The index's stat data is made fresh for both sides by a git that may write it, as the
        // user's own gits do: the runner's never write it.
        runQuietly(repo, {QStringLiteral("git"), QStringLiteral("status"), QStringLiteral("--porcelain")});

        QList<double> namesShown;
        QList<double> countsShown;
        QList<double> stalls;
        QList<double> stallsRan;
        QList<double> peers;
        qsizetype listed = 0;
        for (int run = 0; run < 5; ++run) {
            const Opening opened = launchOpening(repo);
            namesShown.append(opened.namesMs);
            countsShown.append(opened.countsMs);
            stalls.append(opened.stallMs);
            stallsRan.append(opened.stallRanMs);
            listed = opened.listed;
            peers.append(medianMs(1, [&] { git.runData(status); }));
        }
        if (listed < shape.files / 10)
            std::fprintf(stderr, "changes-window: only %lld changes\n", qint64(listed));
        const QString name = QStringLiteral("changes-window (%1k files, %2k changed")
                                 .arg(files / 1000.0, 0, 'g', 3)
                                 .arg(files / 10000.0, 0, 'g', 3);
        report(name + QLatin1Char(')'), median(namesShown), median(peers), 1.5);
        // The counts come with the whole diff read, which git status does not do: a figure, not a race.
        std::fprintf(stderr, "%s, counts painted): %.1f ms, %.2f times git status (median)\n",
                     qPrintable(name), median(countsShown), median(countsShown) / median(peers));
        report(name + QStringLiteral(", longest stall)"), median(stalls), 50, 1, QStringLiteral("budget"));
        // A stall the thread spent mostly waiting is the machine's load more than the window's work.
        std::fprintf(stderr, "%s, longest stall): the GUI thread ran %.1f ms of it (median)\n",
                     qPrintable(name), median(stallsRan));
    }
}

} // namespace

CORVASK_BENCHMARK("changes-window", changesWindow);

} // namespace corvask::bench

#endif
