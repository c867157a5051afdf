#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/views/history/blame_list.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

// Opening the file's Blame tab on a history already shown, until its first screen is painted, against
// the raw blame git gives for the same file. The rest of the blamed commits' records come later.
void measureBlame(const QString& name, const QString& repo, const QString& path) {
    int runs = 0;
    const Git git(repo);
    QList<double> ours;
    QList<double> peer;
    for (int run = 0; run < 5; ++run) {
        HistoryModel model;
        QCoro::waitFor(model.load(Repository(repo), repo, std::nullopt));
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<> showing = model.showFile(path, HistoryModel::FileTab::blame, std::nullopt);
        while (!model.blame() && !model.blameError())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        BlameList list(model, path);
        list.resize(1200, 900);
        QImage screen(list.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&screen);
        list.render(&painter);
        ours.append(double(timer.nsecsElapsed()) / 1e6);
        runs = int(list.currentRuns().size());
        QCoro::waitFor(std::move(showing));
        peer.append(medianMs(1, [&] {
            git.run({QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("--"), path});
        }));
    }
    if (runs == 0) std::fprintf(stderr, "%s: no runs shown\n", qPrintable(name));
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    report(name, ours.at(ours.size() / 2), peer.at(peer.size() / 2), 1.5);
}

// A long file with a long history; and a file changed a few thousand times across the branches of a
// long merge-heavy history, where blame follows every merge's sides.
void blameView(const Context& context) {
    measureBlame(QStringLiteral("blame-view"), generatedRepository(context, longFileHistory(context)),
                 QStringLiteral("src/dir0/file0.txt"));
    const QString bare = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    QTemporaryDir folder;
    const QString clone = folder.filePath(QStringLiteral("clone"));
    runQuietly(folder.path(), {QStringLiteral("git"), QStringLiteral("clone"), QStringLiteral("--quiet"),
                               QStringLiteral("--shared"), bare, clone});
    measureBlame(QStringLiteral("blame-view (merge-heavy history)"), clone, QStringLiteral("src/file7.txt"));
}

} // namespace

CORVASK_BENCHMARK("blame-view", blameView);

} // namespace corvask::bench

#endif
