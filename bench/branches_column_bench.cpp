/*
 * Measures filter keystrokes in BranchList against a plain Qt list view, both fed from the refs of
 * one loaded history. The setup depends on its order: the owner starts, the history loads, and
 * only then are the refs copied into the peer's names. The timed pair shares a step counter and an
 * image, and each side sets a filter and renders itself.
 */
#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/sessions/store_session_access.h"
#include "app/views/branches/branch_list.h"
#include "kit/git/repository.h"
#include "support/view_model.h"

#include <QCoroTask>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <cstdio>

namespace corvask::bench {
namespace {

// One keystroke in the branches filter over thousands of branches and tens of thousands of tags:
// the lists derived again and the visible rows painted, against a list view behind a filter proxy
// over the same names.
void branchesColumn(const Context& context) {
    RepoShape shape;
    shape.commits = context.size(2000, 40);
    shape.files = 10;
    shape.branches = context.size(2000, 20);
    shape.tags = context.size(50000, 100);
    shape.tracking = true;
    const QString repo = generatedRepository(context, shape);

    testing::ViewModel owner(repo, {}, StoreSessionAccess::factory());
    RepositoryState& model = *owner;
    QCoro::waitFor(owner.start());
    HistoryModel& history = *HistoryModel::of(model);
    QCoro::waitFor(history.load(Repository(repo), repo, std::nullopt));

    BranchList list(model, history);
    list.resize(260, 900);
    QStringList names;
    for (const BranchRef& ref : history.refs())
        names << ref.name;
    QStringListModel source(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.resize(260, 900);

    // Both widgets are 260 by 900 and render into this image without being shown, so no window has
    // to appear on screen for either.
    QImage screen(260, 900, QImage::Format_ARGB32_Premultiplied);
    const QStringList filters = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"), QString()};
    int step = 0;
    // The first lambda reads step and the second advances it, so both get the same filter as long
    // as ours runs first in each pair. At step 5 that is 5 % 4 = 1, the filter 12. Each painter
    // ends with its lambda, because an image takes only one active painter at a time.
    const auto [ours, peer] = medianPairMs(
        9,
        [&] {
            list.setFilter(filters[step % filters.size()]);
            QPainter painter(&screen);
            list.render(&painter);
        },
        [&] {
            proxy.setFilterFixedString(filters[step++ % filters.size()]);
            QPainter painter(&screen);
            view.render(&painter);
        });
    if (list.lists().tags.isEmpty()) std::fprintf(stderr, "branches-column: no tags listed\n");
    report(QStringLiteral("branches-column"), ours, peer, 1.5, QStringLiteral("QListView"));
}

} // namespace

CORVASK_BENCHMARK("branches-column", branchesColumn);

} // namespace corvask::bench

#endif
