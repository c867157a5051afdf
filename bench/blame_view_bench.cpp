#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/sessions/store_session_access.h"
#include "app/views/history/blame_list.h"
#include "app/views/history/file_detail.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "support/view_model.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

// Opening the file's Blame tab on a history already shown, until the frame that shows its first screen,
// against the raw blame git gives for the same file. The file's column is made as the history turns to the
// file, as the window makes it, and the frame paints the list the blame fills. The rest of the blamed
// commits' records come later.
void measureBlame(const QString& name, const QString& repo, const QString& path, int runCount) {
    int runs = 0;
    const Git git(repo);
    QList<double> ours;
    QList<double> peer;
    for (int run = 0; run < runCount; ++run) {
        testing::ViewModel owner(repo, {}, StoreSessionAccess::factory());
        HistoryModel& history = *HistoryModel::of(*owner);
        QCoro::waitFor(history.load(Repository(repo), repo, std::nullopt));
        std::unique_ptr<FileDetail> detail;
        QObject context;
        QObject::connect(&history, &HistoryModel::fileChanged, &context, [&] {
            detail = std::make_unique<FileDetail>(*owner, history, path);
            detail->resize(1200, 900);
            detail->show();
        });
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<> showing = history.showFile(path, HistoryModel::FileTab::blame, std::nullopt);
        while (!history.blame() && !history.blameError())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        detail->blameList()->viewport()->repaint();
        ours.append(double(timer.nsecsElapsed()) / 1e6);
        runs = int(detail->blameList()->currentRuns().size());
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
                 QStringLiteral("src/dir0/file0.txt"), 5);
    const QString bare = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    QTemporaryDir folder;
    const QString clone = folder.filePath(QStringLiteral("clone"));
    runQuietly(folder.path(), {QStringLiteral("git"), QStringLiteral("clone"), QStringLiteral("--quiet"),
                               QStringLiteral("--shared"), bare, clone});
    // Its blame takes a few milliseconds, which a busy machine's noise moves by as much: more runs.
    measureBlame(QStringLiteral("blame-view (merge-heavy history)"), clone, QStringLiteral("src/file7.txt"),
                 context.size(11, 3));
}

} // namespace

CORVASK_SHORT_BENCHMARK("blame-view", blameView);

} // namespace corvask::bench

#endif
