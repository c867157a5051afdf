/*
 * Times one filter keystroke in the command palette against a QListView over a
 * QSortFilterProxyModel holding the same titles. manyNewFiles prepares a git worktree full of
 * untracked files, a RepositoryModel is started on it, and the palette's own commands supply the
 * titles for the peer. Both sides then take the same query and paint into the same image, and the
 * pair of times goes to report.
 */
#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"

#include "app/model/repository_model.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/command_palette_view.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <cstdio>

namespace corvask::bench {
namespace {

// A worktree whose changes are `count` new files, kept between runs.
QString manyNewFiles(const Context& context, int count) {
    const QString repo = context.repositoriesFolder + QStringLiteral("/palette-%1").arg(count);
    if (QFile::exists(repo + QStringLiteral("/.git"))) return repo;
    QDir().mkpath(repo);
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("-q")});
    for (int index = 0; index < count; ++index) {
        // A hundred files go to each folder: index 250 becomes src/part2/file250.txt.
        const QString folder = repo + QStringLiteral("/src/part%1").arg(index / 100);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/file%1.txt").arg(index));
        if (file.open(QIODevice::WriteOnly)) file.write("new\n");
    }
    return repo;
}

// One keystroke in the palette with thousands of "Go to File" rows: matched, ordered and the rows in
// sight painted, against a list view behind a filter proxy over the same titles.
void paletteFilter(const Context& context) {
    const QString repo = manyNewFiles(context, context.size(10000, 200));
    RepositoryModel model(QUrl::fromLocalFile(repo), {}, StoreSessionAccess::factory());
    // The model must have started before the palette's commands are read below, because the peer's
    // titles are copied from them once.
    QCoro::waitFor(model.start());

    CommandPaletteView palette(model);
    palette.resize(CommandPaletteView::width, 400);
    QStringList titles;
    for (const PaletteCommand& each : palette.commands())
        titles << each.title;
    QStringListModel source(titles);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.resize(CommandPaletteView::width, 400);

    QImage screen(CommandPaletteView::width, 400, QImage::Format_ARGB32_Premultiplied);
    const QStringList queries = {QStringLiteral("g"), QStringLiteral("go"), QStringLiteral("go 1"),
                                 QStringLiteral("go 12"), QString()};
    int step = 0;
    const auto [ours, peer] = medianPairMs(
        11,
        [&] {
            // Reads step without advancing it; the peer's body advances it after use, so both
            // halves of a pair filter by the same query as long as this one runs first.
            palette.field()->setText(queries[step % queries.size()]);
            QPainter painter(&screen);
            palette.render(&painter);
        },
        [&] {
            proxy.setFilterFixedString(queries[step++ % queries.size()]);
            QPainter painter(&screen);
            view.render(&painter);
        });
    // Fewer titles than files means that not every file became a row, so the figures would
    // describe a shorter list. This only warns; the report still follows.
    if (titles.size() < context.size(10000, 200)) std::fprintf(stderr, "palette-filter: too few rows\n");
    report(QStringLiteral("palette-filter"), ours, peer, 1.5, QStringLiteral("QListView"));
}

} // namespace

CORVASK_BENCHMARK("palette-filter", paletteFilter);

} // namespace corvask::bench

#endif
