/*
 * Times how long a FileWatcher needs to become ready over a large generated folder tree, and sets
 * that against a plain `find -type d` over the same tree. The tree is built under the repositories
 * folder before the clock starts and kept for later runs. The median of five starts and the median
 * of five `find` runs then go to report().
 */
#include "bench/bench.h"

#include "app/platform/file_watcher.h"
#include "app/platform/folder_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvask::bench {
namespace {

// A tree of `leaves` folders, 20 by 20 by the rest, each holding one file; made once and kept.
QString generatedTree(const Context& context, int leaves) {
    const QString root = context.repositoriesFolder + QStringLiteral("/watcher-tree-%1").arg(leaves);
    // Written after the last leaf, so a tree left half made has no marker and is deleted and built
    // again.
    const QString done = root + QStringLiteral("/.generated");
    if (QFile::exists(done)) return root;
    QDir(root).removeRecursively();
    // For 20000 leaves this is 50, so one `a` folder takes 20 * 50 = 1000 leaves and 20 of them
    // are made. For 200 leaves the division gives 0 and is raised to 1, which makes ten `a`
    // folders of 20.
    const int perMiddle = std::max(1, leaves / 400);
    int made = 0;
    for (int a = 0; made < leaves; ++a)
        for (int b = 0; b < 20 && made < leaves; ++b)
            for (int c = 0; c < perMiddle && made < leaves; ++c, ++made) {
                const QString folder = root + QStringLiteral("/a%1/b%2/c%3").arg(a).arg(b).arg(c);
                QDir().mkpath(folder);
                QFile file(folder + QStringLiteral("/file.txt"));
                file.open(QIODevice::WriteOnly);
            }
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return root;
}

void watcherSetup(const Context& context) {
    const int leaves = context.size(20000, 200);
    const QString root = generatedTree(context, leaves);
    const int runs = 5;

    std::vector<double> times;
    int watched = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Destroyed at the end of each pass, after the clock has been read, so stopping the
        // watcher is not part of the time.
        auto watcher = std::make_unique<FileWatcher>(QStringList{root}, 0.4, [] {});
        watcher->stream()->waitUntilReady();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        watched = watcher->stream()->watchCount();
    }
    std::sort(times.begin(), times.end());
    // Index 2 of the five sorted times, the median.
    const double ours = times[times.size() / 2];
    if (watched < leaves) std::fprintf(stderr, "watcher-setup: only %d folders watched\n", watched);

    const double find = medianMs(runs, [&] {
        runQuietly(root, {QStringLiteral("find"), root, QStringLiteral("-type"), QStringLiteral("d")});
    });
    report(QStringLiteral("watcher-setup"), ours, find, 2.0, QStringLiteral("find"));
}

} // namespace

CORVASK_BENCHMARK("watcher-setup", watcherSetup);

} // namespace corvask::bench
