#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/views/history/blame_list.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QCoroTask>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace corvask::bench {
namespace {

// Opening the Blame tab of a long file with a long history until its first screen is painted,
// against the raw blame git gives for the same file.
void blameView(const Context& context) {
    const QString repo = generatedRepository(context, longFileHistory(context));
    const QString path = QStringLiteral("src/dir0/file0.txt");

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
    if (runs == 0) std::fprintf(stderr, "blame-view: no runs shown\n");
    report(QStringLiteral("blame-view"), ours, peer, 1.5);
}

} // namespace

CORVASK_BENCHMARK("blame-view", blameView);

} // namespace corvask::bench

#endif
