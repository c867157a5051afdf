#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "bench/repo_generator.h"

#include "app/model/repository_model.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "kit/git/git.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace corvask::bench {
namespace {

constexpr int hangLimitMs = 600'000;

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

// A window opened on a large tree with many changed files, until its changes are listed, against
// `git status` on the same tree; the longest main-thread stall meanwhile against a frame budget.
void changesWindow(const Context& context) {
    const PrivateHome home;
    CorvaskApp app;
    RepoShape shape;
    shape.commits = 1;
    shape.files = context.size(200'000, 200);
    shape.linesPerFile = 4;
    shape.filesPerCommit = 1;
    const QString repo = generatedRepository(context, shape);
    editEveryTenth(repo, shape.files);
    const Git git(repo);
    const QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v2")};
    git.runData(status); // the index's stat data is fresh for both sides

    QList<double> opens;
    QList<double> stalls;
    qsizetype listed = 0;
    for (int run = 0; run < 5; ++run) {
        Heartbeat heartbeat;
        heartbeat.start();
        QElapsedTimer clock;
        clock.start();
        // A model of its own each time, as the first window of a repository has.
        auto* model = new RepositoryModel(QUrl::fromLocalFile(repo), {}, StoreSessionAccess::factory());
        auto* window = new RepositoryWindow(repo, model, &app);
        window->show();
        while (!(model->hasLoaded() && !model->isLoading())) {
            if (clock.elapsed() > hangLimitMs) qFatal("changes-window: the load never ended");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        opens.append(double(clock.nsecsElapsed()) / 1e6);
        // What the publish set off (rows, paints) is part of the opening.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stalls.append(heartbeat.stopMs());
        listed = model->changes().size();
        window->close();
        delete window;
        delete model;
        QCoreApplication::processEvents();
    }
    const double peer = medianMs(5, [&] { git.runData(status); });
    if (listed < shape.files / 10)
        std::fprintf(stderr, "changes-window: only %lld changes\n", qint64(listed));
    report(QStringLiteral("changes-window"), median(opens), peer, 2.5);
    report(QStringLiteral("changes-window (longest stall)"), median(stalls), 50, 1, QStringLiteral("budget"));
}

} // namespace

CORVASK_BENCHMARK("changes-window", changesWindow);

} // namespace corvask::bench

#endif
