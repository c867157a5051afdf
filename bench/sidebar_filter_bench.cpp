#include "app/model/changes_state.h"
#include "bench/bench.h"
#include "support/changes_state_writer.h"
#include "tests/support/worktree_state_writer.h"

#ifdef CORVASK_BENCH_WIDGETS

#include "app/sessions/store_session_access.h"
#include "app/views/sidebar/sidebar.h"
#include "app/views/sidebar/sidebar_list.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_changes.h"
#include "support/view_model.h"

#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>

namespace corvask::bench {
namespace {

// Paths spread over folders like a large change set: src/module<m>/part<p>/file<i>.cpp.
QStringList changedPaths(int count) {
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("src/module%1/part%2/file%3.cpp").arg(i % 97).arg(i % 13).arg(i));
    paths.sort();
    return paths;
}

FileChanges changed(const QString& path) {
    FileDiff diff;
    diff.oldPath = path;
    diff.newPath = path;
    DiffHunk hunk{1, 1, 1, 1, QString(), {}};
    hunk.lines.append(DiffLine{QStringLiteral("old"), 1, std::nullopt, DiffLine::Kind::removed});
    hunk.lines.append(DiffLine{QStringLiteral("new"), std::nullopt, 1, DiffLine::Kind::added});
    diff.hunks.append(hunk);
    return FileChanges(path, std::nullopt, diff);
}

// One filter keystroke on 10,000 changed files until the list is painted again, against a list
// view over a sorting filter proxy given the same names, the same keystrokes and the same size.
void sidebarFilter(const Context& context) {
    const QStringList paths = changedPaths(context.size(10000, 200));
    QTemporaryDir folder;
    testing::ViewModel owner(folder.path(), {}, StoreSessionAccess::factory());
    RepositoryState& model = *owner;
    QList<FileChanges> changes;
    for (const QString& path : paths)
        changes.append(changed(path));
    ChangesStateWriter::setChanges(ChangesState::of(model), changes);

    const QSize size(290, 700);
    Sidebar sidebar(&model);
    sidebar.resize(size);
    sidebar.show();
    QImage ours(sidebar.list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    QStringListModel names(paths);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&names);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    // The list view at its quickest: every row as high as the first.
    view.setUniformItemSizes(true);
    view.resize(sidebar.list()->size());
    view.show();
    QImage theirs(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    // Typing "file1" then taking the last letter back, and again: each step is one keystroke.
    const QStringList keystrokes{QStringLiteral("f"),    QStringLiteral("fi"),    QStringLiteral("fil"),
                                 QStringLiteral("file"), QStringLiteral("file1"), QStringLiteral("file")};
    int ourStep = 0;
    int theirStep = 0;
    const auto [oursMs, theirsMs] = medianPairMs(
        25,
        [&] {
            sidebar.list()->filterField()->setText(keystrokes[ourStep++ % keystrokes.size()]);
            sidebar.list()->viewport()->render(&ours);
        },
        [&] {
            proxy.setFilterFixedString(keystrokes[theirStep++ % keystrokes.size()]);
            view.doItemsLayout();
            view.viewport()->render(&theirs);
        });
    report(QStringLiteral("sidebar-filter"), oursMs, theirsMs, 1.5, QStringLiteral("qlistview"));
}

} // namespace

CORVASK_BENCHMARK("sidebar-filter", sidebarFilter);

} // namespace corvask::bench

#endif
