#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/sessions/store_session_access.h"
#include "app/views/commit/commit_detail.h"
#include "app/views/commit/commit_diff_view.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "support/view_model.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

constexpr QSize viewport{1200, 800};

// Runs the event loop until the history's diff has arrived.
void awaitDiff(HistoryModel& history) {
    if (!history.isLoadingDiff()) return;
    QEventLoop loop;
    QObject::connect(&history, &HistoryModel::isLoadingDiffChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

// Selects the commit and draws the pane once its diff is there; then lets the selection go, with the
// signature and syntax reads that follow it, which are not part of the first screen. Returns the
// milliseconds until the first screen.
double showUntilDrawn(HistoryModel& history, CommitDetail& pane, const Commit& commit) {
    QElapsedTimer timer;
    timer.start();
    history.select(commit);
    awaitDiff(history);
    pane.repaint();
    const double drawn = double(timer.nsecsElapsed()) / 1e6;
    history.select(std::nullopt);
    gitPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return drawn;
}

// Lets the selection go and waits out the history's reads: before the model goes, and before the first
// run, as the history may have picked the commit when it loaded.
void settle(HistoryModel& history) {
    history.select(std::nullopt);
    for (int round = 0; round < 20; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Medians of the first screen of the commit and of `git show` printing its diff, taken in turn.
std::pair<double, double> firstScreenAndShow(HistoryModel& history, CommitDetail& pane, const Commit& commit,
                                             const Git& git, const QStringList& show, int runs) {
    QList<double> ours;
    QList<double> peer;
    settle(history);
    for (int run = 0; run < runs; ++run) {
        ours.append(showUntilDrawn(history, pane, commit));
        peer.append(medianMs(1, [&] { git.runData(show); }));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    return {ours.at(runs / 2), peer.at(runs / 2)};
}

WatcherFactory noWatcher() {
    return [](const QStringList&, double, std::function<void()>) {
        return owningWatcher(std::make_unique<int>(0));
    };
}

// Pages through the scroll bar to the end and back, drawing each page; the mean frame in milliseconds.
double pageFrames(QAbstractScrollArea& area, int pages) {
    QScrollBar* bar = area.verticalScrollBar();
    const int step = bar->pageStep();
    int frames = 0;
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < pages; ++page) {
        int value = bar->value() + step;
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        area.viewport()->repaint();
        ++frames;
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

// A commit that changes 5,000 files and 200,000 lines: selecting it until the pane's first screen is
// drawn, against git printing the same diff; then paging through it against a plain text view.
void commitDetail(const Context& context) {
    RepoShape shape;
    shape.commits = 2;
    shape.files = context.size(5000, 20);
    shape.filesPerCommit = shape.files;
    shape.linesPerFile = 40;
    shape.changedLineStride = 2;
    const QString repo = generatedRepository(context, shape);
    const Git git(repo);
    const QString hash = git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    const QStringList show = QStringList{QStringLiteral("show"), QStringLiteral("--format="),
                                         QStringLiteral("--diff-merges=first-parent")} +
                             Repository::diffOptions() + QStringList{hash, QStringLiteral("--")};

    testing::ViewModel owner(repo, noWatcher(), StoreSessionAccess::factory());
    RepositoryState& model = *owner;
    HistoryModel& history = *HistoryModel::of(model);
    QCoro::waitFor(history.load(Repository(repo), repo, std::nullopt));
    CommitDetail pane(&model);
    pane.resize(viewport);
    pane.show();
    Commit commit;
    for (const Commit& each : history.commits())
        if (each.hash == hash) commit = each;

    const int runs = context.quick ? 3 : 7;
    const auto [ours, peer] = firstScreenAndShow(history, pane, commit, git, show, runs);
    report(QStringLiteral("commit-detail"), ours, peer, 1.5);

    history.select(commit);
    awaitDiff(history);
    CommitDiffView* view = pane.diffView();
    view->verticalScrollBar()->setValue(0);
    QString text;
    qsizetype lines = 0;
    for (const FileDiff& file : history.diff())
        for (const DiffHunk& hunk : file.hunks)
            for (const DiffLine& line : hunk.lines) {
                text += line.text;
                text += QLatin1Char('\n');
                ++lines;
            }
    if (!context.quick && lines < 200000)
        std::fprintf(stderr, "commit-detail: only %lld lines\n", qint64(lines));
    QPlainTextEdit plain;
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setPlainText(text);
    plain.resize(viewport);
    plain.show();
    QCoreApplication::processEvents();
    const int pages = context.size(400, 10);
    pageFrames(*view, 5);
    pageFrames(plain, 5);
    const auto [scrollOurs, scrollPeer] = medianPairMs(
        runs, [&] { pageFrames(*view, pages); }, [&] { pageFrames(plain, pages); });
    report(QStringLiteral("commit-detail-scroll"), scrollOurs / pages, scrollPeer / pages, 1.5,
           QStringLiteral("QPlainTextEdit"));
    settle(history);
}

// The newest merge of a long merge-heavy history, as a busy project's log shows it first: selecting it
// until the pane's first screen is drawn, against git printing its diff to the first parent.
void commitDetailOfAMerge(const Context& context) {
    const QString repo = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    testing::ViewModel owner(repo, noWatcher(), StoreSessionAccess::factory());
    RepositoryState& model = *owner;
    HistoryModel& history = *HistoryModel::of(model);
    QCoro::waitFor(history.load(Repository(repo), repo, std::nullopt));
    CommitDetail pane(&model);
    pane.resize(viewport);
    pane.show();
    const auto merge = std::find_if(history.commits().cbegin(), history.commits().cend(),
                                    [](const Commit& commit) { return commit.isMerge(); });
    if (merge == history.commits().cend()) qFatal("commit-detail: no merge on the first page");
    const Commit commit = *merge;
    const QStringList show = QStringList{QStringLiteral("show"), QStringLiteral("--format="),
                                         QStringLiteral("--diff-merges=first-parent")} +
                             Repository::diffOptions() + QStringList{commit.hash, QStringLiteral("--")};
    const Git git(repo);
    // A few milliseconds each, which a busy machine's noise moves by as much: more runs than the large
    // commit's.
    const auto [ours, peer] = firstScreenAndShow(history, pane, commit, git, show, context.quick ? 3 : 21);
    report(QStringLiteral("commit-detail (merge-heavy history)"), ours, peer, 1.5);
    settle(history);
}

} // namespace

CORVASK_SHORT_BENCHMARK("commit-detail", [](const Context& context) {
    commitDetail(context);
    commitDetailOfAMerge(context);
});

} // namespace corvask::bench

#endif
