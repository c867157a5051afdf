#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "app/views/history/commit_list.h"
#include "app/views/review/diff_area.h"
#include "kit/git/git.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace corvask::bench {
namespace {

constexpr double stallBudgetMs = 50;
constexpr double frameMs = 16;

// The step's longest stall less the time the window's thread waited in it for a processor, which is the
// machine's load, not ours; the whole gap is shown beside it.
void step(const QString& name, const std::function<void()>& body) {
    Heartbeat heartbeat;
    heartbeat.start();
    body();
    const double gap = heartbeat.stopMs();
    const QString line = QStringLiteral("gui-stall (") + name + QLatin1Char(')');
    std::printf("%s: the longest gap %.1f ms, of which %.1f ms waiting for a processor\n", qPrintable(line),
                gap, heartbeat.longestQueuedMs());
    report(line, heartbeat.longestOwnMs(), stallBudgetMs, 1, QStringLiteral("budget"));
}

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Every tracked file of the generated repository gets one more line.
void editAll(const QString& repo) {
    const QStringList tracked = Git(repo)
                                    .run({QStringLiteral("ls-files"), QStringLiteral("-z")})
                                    .split(QChar(u'\0'), Qt::SkipEmptyParts);
    for (const QString& path : tracked) {
        QFile file(repo + QLatin1Char('/') + path);
        if (!file.open(QIODevice::Append)) qFatal("cannot open %s", qPrintable(path));
        file.write("edited for gui-stall\n");
    }
}

// A repository whose one file was rewritten line by line: `lines` removed and `lines` added.
void bigDiffRepository(const QString& repo, int lines) {
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("-q")});
    auto text = [lines](const char* version) {
        QByteArray bytes;
        bytes.reserve(lines * 48);
        for (int i = 0; i < lines; ++i)
            bytes += "\tvalue" + QByteArray::number(i) + " := compute(" + version + ", " +
                     QByteArray::number(i * 7) + ")\n";
        return bytes;
    };
    write(repo + QStringLiteral("/big.go"), text("old"));
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("add"), QStringLiteral("big.go")});
    runQuietly(repo,
               {QStringLiteral("git"), QStringLiteral("-c"), QStringLiteral("user.name=bench"),
                QStringLiteral("-c"), QStringLiteral("user.email=bench@example.com"),
                QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("big")});
    write(repo + QStringLiteral("/big.go"), text("new"));
}

RepositoryWindow* openWindow(CorvaskApp& app, const QString& repo, bool reviewing) {
    RepositoryModel* model = RepositoryRegistry::shared().model(repo);
    ReviewState::of(*model).setIsReviewing(reviewing);
    auto* window = new RepositoryWindow(repo, model, &app);
    window->show();
    return window;
}

bool loaded(const RepositoryModel& model) {
    return ChangesState::of(model).hasLoaded() && !ChangesState::of(model).isLoading();
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// The median time of a Page Down in the diff until its viewport is painted again, from the diff's
// start, against a frame; less the time the thread waited for a processor meanwhile, as in a step.
void reportPageDown(const QString& name, DiffArea* diff) {
    pressKey(diff, Qt::Key_Home, Qt::ControlModifier);
    runUntil([&] { return diff->verticalScrollBar()->value() == 0; }, 100);
    const QueueClock queue;
    std::vector<double> times;
    for (int page = 0; page < 30; ++page) {
        QElapsedTimer timer;
        timer.start();
        const qint64 queuedBefore = queue.queuedNs();
        pressKey(diff, Qt::Key_PageDown);
        diff->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed() - (queue.queuedNs() - queuedBefore)) / 1e6);
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    report(QStringLiteral("gui-stall (") + name + QLatin1Char(')'), times[times.size() / 2], frameMs, 1,
           QStringLiteral("frame"));
}

// Pages down the diff, then goes to its end.
void scrollToTheEnd(DiffArea* diff) {
    for (int page = 0; page < 30; ++page) {
        pressKey(diff, Qt::Key_PageDown);
        runUntil([] { return true; }, 20);
    }
    pressKey(diff, Qt::Key_End, Qt::ControlModifier);
    runUntil([&] { return diff->verticalScrollBar()->value() == diff->verticalScrollBar()->maximum(); });
}

void guiStall(const Context& context) {
    const PrivateHome home;
    CorvaskApp app;

    // Many changed files.
    RepoShape shape;
    shape.commits = 2;
    shape.files = context.size(5000, 100);
    shape.linesPerFile = 10;
    shape.filesPerCommit = 1;
    const QString many = generatedRepository(context, shape);
    editAll(many);
    // What the program does once, at its start (fonts, style, the first window's polish), is not a
    // stall of a window in use: a first window comes and goes before the steps.
    {
        QTemporaryDir firstFolder;
        runQuietly(firstFolder.path(), {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("-q")});
        RepositoryWindow* first = openWindow(app, firstFolder.path(), true);
        runUntil([&] { return loaded(*first->model()); });
        first->close();
        first->deleteLater();
        runUntil([] { return true; });
    }
    step(QStringLiteral("open 5,000 changed files"), [&] {
        RepositoryWindow* window = openWindow(app, many, true);
        runUntil([&] { return loaded(*window->model()); }, 1000);
        window->close();
        window->deleteLater();
    });

    // One huge diff: the load, the click that shows it, then Page Down and End.
    QTemporaryDir bigFolder;
    const int bigLines = context.size(500'000, 5'000);
    bigDiffRepository(bigFolder.path(), bigLines);
    RepositoryWindow* big = nullptr;
    step(QStringLiteral("load a 1,000,000-line diff"), [&] {
        big = openWindow(app, bigFolder.path(), true);
        runUntil([&] { return loaded(*big->model()); });
        big->diff()->expand(QStringLiteral("big.go"));
        runUntil([&] { return !big->diff()->isBuilding(); }, 1000);
    });
    DiffArea* diff = big->diff();
    step(QStringLiteral("scroll the diff to its end"), [&] { scrollToTheEnd(diff); });
    if (diff->verticalScrollBar()->value() == 0) qFatal("gui-stall: the diff did not scroll");
    reportPageDown(QStringLiteral("a Page Down in the diff"), diff);

    // The same diff side by side, in a window wide enough for it.
    big->resize(1920, 1000);
    runUntil([] { return true; }, 100);
    step(QStringLiteral("lay the diff out side by side"), [&] {
        diff->setPreferSplit(true);
        if (!diff->split()) qFatal("gui-stall: the diff is too narrow to go side by side");
        QCoreApplication::processEvents(); // the queued rebuild, which starts the build
        runUntil([&] { return !diff->isBuilding(); }, 1000);
    });
    step(QStringLiteral("scroll it side by side to its end"), [&] { scrollToTheEnd(diff); });
    reportPageDown(QStringLiteral("a Page Down side by side"), diff);

    // A merge-heavy history, in a linked worktree of the generated bare repository.
    const QString bare = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    QTemporaryDir worktreeFolder;
    const QString worktree = worktreeFolder.path() + QStringLiteral("/work");
    runQuietly(bare, {QStringLiteral("git"), QStringLiteral("worktree"), QStringLiteral("add"),
                      QStringLiteral("-q"), QStringLiteral("--detach"), worktree, QStringLiteral("main")});
    RepositoryWindow* historyWindow = nullptr;
    step(QStringLiteral("open a merge-heavy history"), [&] {
        historyWindow = openWindow(app, worktree, true);
        WindowPresentation::of(*historyWindow->model())->setShowsHistory(true);
        runUntil([&] {
            return loaded(*historyWindow->model()) &&
                   !HistoryModel::of(*historyWindow->model())->isLoading() &&
                   !HistoryModel::of(*historyWindow->model())->commits().isEmpty();
        });
    });
    // End in the log reads on to the history's last commit, page by page.
    step(QStringLiteral("End to the last commit of the history"), [&] {
        HistoryModel& history = *HistoryModel::of(*historyWindow->model());
        auto* log = historyWindow->findChild<CommitList*>();
        if (!log) qFatal("gui-stall: the history shows no log");
        log->setFocus();
        pressKey(log, Qt::Key_End);
        runUntil([&] {
            return !history.hasMore() && history.selectedCommit() &&
                   history.selectedCommit()->hash == history.commits().last().hash;
        });
        std::printf("gui-stall: End reached commit %lld\n", static_cast<long long>(history.commits().size()));
    });

    // Ten shells in the first window's repository.
    step(QStringLiteral("start ten shells"), [&] {
        SessionStore& store = SessionStore::of(*big->model());
        QList<SessionStore::SessionPointer> shells;
        // One at a time, as a user opens them.
        for (int i = 0; i < 10; ++i) {
            shells << store.open(SessionKind::shell, bigFolder.path(), true);
            runUntil([] { return true; }, 50);
        }
        runUntil([&] {
            return std::all_of(shells.cbegin(), shells.cend(),
                               [](const auto& shell) { return shell->runState().isRunning(); });
        });
        for (const auto& shell : std::as_const(shells))
            store.close(shell);
    });
    runQuietly(bare, {QStringLiteral("git"), QStringLiteral("worktree"), QStringLiteral("remove"),
                      QStringLiteral("--force"), worktree});
}

} // namespace

CORVASK_BENCHMARK("gui-stall", guiStall);

} // namespace corvask::bench

#endif
