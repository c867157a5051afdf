#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/views/history/blame_list.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QCoroTask>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace corvask::bench {
namespace {

// Opening the file's Blame tab until its first screen is painted, against the raw blame git gives for
// the same file.
void measureBlame(const QString& name, const QString& repo, const QString& path) {
    HistoryModel model;
    QCoro::waitFor(model.load(Repository(repo), repo, std::nullopt));
    QCoro::waitFor(model.showFile(path, HistoryModel::FileTab::blame, std::nullopt));

    int runs = 0;
    const Git git(repo);
    const auto [ours, peer] = medianPairMs(
        5,
        [&] {
            QCoro::waitFor(model.loadBlame());
            BlameList list(model, path);
            list.resize(1200, 900);
            QImage screen(list.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&screen);
            list.render(&painter);
            runs = int(list.currentRuns().size());
        },
        [&] {
            git.run({QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("--"), path});
        });
    if (runs == 0) std::fprintf(stderr, "%s: no runs shown\n", qPrintable(name));
    report(name, ours, peer, 1.5);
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
