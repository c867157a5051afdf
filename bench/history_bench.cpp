#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/window_presentation.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "bench/merge_history.h"
#include "bench/process_memory.h"
#include "bench/repo_generator.h"

#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/repository_model.h"
#include "app/ui/minute_ticker.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/history_log.h"
#include "kit/git/git.h"
#include "kit/git/git_request.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_walk.h"
#include "kit/history/relative_time.h"
#include "kit/process/child_process.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

// The model reads its settings and review record from a home of its own while it lives.
class PrivateHome {
  public:
    PrivateHome() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            saved.append({name, qgetenv(name)});
            qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
        }
    }
    ~PrivateHome() {
        for (const auto& [name, value] : saved)
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
    }

  private:
    QTemporaryDir home;
    QList<std::pair<const char*, QByteArray>> saved;
};

// The log column as the window shows it, at a window's height.
struct ShownLog {
    explicit ShownLog(const QString& repo)
        : model(QUrl::fromLocalFile(repo), WatcherFactory{}), column(model, *HistoryModel::of(model)) {
        column.resize(440, 900);
        column.show();
    }
    void paint() { column.list()->viewport()->repaint(); }
    // As the History button shows it: until its first page is painted.
    void showHistory() {
        HistoryModel& history = *HistoryModel::of(model);
        WindowPresentation::of(model)->showHistory();
        while (history.commits().size() < HistoryModel::pageSize || history.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        paint();
    }

    RepositoryModel model;
    HistoryLog column;
};

// Without a commit-graph file git walks the whole history before it prints a date-ordered log.
void removeCommitGraph(const QString& gitDir) {
    QFile::remove(gitDir + QStringLiteral("/objects/info/commit-graph"));
    QDir(gitDir + QStringLiteral("/objects/info/commit-graphs")).removeRecursively();
}

// Merge-heavy histories as a busy project's: with a few refs, and with 4,000 branches, tags and
// remote refs.
QList<std::pair<MergeHistoryShape, QString>> mergeHistories(const Context& context) {
    MergeHistoryShape fewRefs = MergeHistoryShape::busyProject(context);
    fewRefs.branches = 10;
    fewRefs.tags = 10;
    fewRefs.remoteRefs = 30;
    return {{fewRefs, QString()}, {MergeHistoryShape::busyProject(context), QStringLiteral(" (4,000 refs)")}};
}

// The first page of HEAD's log, read and painted with its graph, against the same git log with -n 300,
// with and without a commit-graph file.
void historyFirstPage(const Context& context) {
    for (const auto& [shape, suffix] : mergeHistories(context)) {
        const QString repo = generatedMergeHistory(context, shape);
        const PrivateHome home;
        const Repository repository(repo);
        const std::optional<QString> base = repository.defaultBranch();
        const QStringList gitLog =
            QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) +
            LogWalk::arguments(LogScope::head(), std::nullopt,
                               {QStringLiteral("-n"), QString::number(HistoryModel::pageSize)});
        removeCommitGraph(repo);
        for (const bool withGraph : {false, true}) {
            if (withGraph)
                runQuietly(repo, {QStringLiteral("git"), QStringLiteral("commit-graph"),
                                  QStringLiteral("write"), QStringLiteral("--reachable")});
            // A fresh model and column for each run, made before any timing. A run ends when the rows
            // are painted; the branch facts the load reads after the log are awaited outside the timing.
            const int runs = withGraph ? 7 : 3;
            std::vector<std::unique_ptr<ShownLog>> fresh;
            for (int i = 0; i < runs; ++i)
                fresh.push_back(std::make_unique<ShownLog>(repo));
            QList<double> ours;
            QList<double> git;
            qsizetype painted = 0;
            for (const std::unique_ptr<ShownLog>& shown : fresh) {
                HistoryModel& history = *HistoryModel::of(shown->model);
                QElapsedTimer timer;
                timer.start();
                QCoro::Task<> loading = history.load(repository, repo, base);
                while (history.rows().isEmpty() && !history.errorMessage())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                shown->paint();
                ours.append(double(timer.nsecsElapsed()) / 1e6);
                painted = history.rows().size();
                QCoro::waitFor(std::move(loading));
                git.append(medianMs(1, [&] { runQuietly(repo, gitLog); }));
            }
            report(QStringLiteral("history-first-page") + suffix +
                       (withGraph ? QStringLiteral(" (commit-graph)") : QString()),
                   median(ours), median(git), 1.5);
            if (painted != HistoryModel::pageSize)
                std::fprintf(stderr, "history-first-page: %lld rows\n", (long long)painted);
        }
        // The repository stays as the log benchmarks expect it.
        removeCommitGraph(repo);
    }
}

// When git has printed the end of each page of a log read whole: a walk that nothing waits on.
QList<double> gitPageEnds(const QString& repo, int pages) {
    ChildProcessRequest request = GitRequest::make(LogWalk::arguments(LogScope::head(), std::nullopt), repo,
                                                   LogWalk::environment(std::nullopt));
    QList<double> ends;
    qint64 fieldsEnded = 0;
    const qint64 pageFields = qint64(HistoryModel::pageSize) * 8;
    QElapsedTimer timer;
    timer.start();
    request.onOutput = [&](QByteArrayView bytes) {
        fieldsEnded += bytes.count('\0');
        while (ends.size() < pages && fieldsEnded >= pageFields * (ends.size() + 1))
            ends.append(double(timer.nsecsElapsed()) / 1e6);
    };
    ChildProcess::run(request);
    return ends;
}

// A page after the first: from the list asking for it to the page in the list with its graph, while the
// user had a moment to look at the page before; against the time the same git walk takes to print a
// page once it is running. Painting the rows it brings is measured apart (history-scroll measures it). A
// history without a commit-graph file, where every fresh `git log
// --skip` would walk it all again.
void historyPageNext(const Context& context) {
    const QString repo = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    removeCommitGraph(repo);
    const PrivateHome home;
    const Repository repository(repo);
    const int pages = context.size(15, 4);
    QList<double> ours;
    QList<double> painted; // with the rows it brings into sight painted
    double slowest = 0;
    for (int round = 0; round < 2; ++round) {
        ShownLog shown(repo);
        HistoryModel& history = *HistoryModel::of(shown.model);
        QCoro::waitFor(history.load(repository, repo, std::nullopt));
        for (int page = 0; page < pages && history.hasMore(); ++page) {
            QThread::msleep(40);
            QCoreApplication::processEvents();
            const qsizetype before = history.commits().size();
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(history.loadMore());
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            shown.column.list()->scrollToIndex(before);
            shown.paint();
            painted.append(double(timer.nsecsElapsed()) / 1e6);
            if (history.commits().size() == before) std::fprintf(stderr, "history-page-next: no page\n");
            ours.append(ms);
            slowest = std::max(slowest, ms);
        }
    }
    // Pages come out of git faster than a pipe is read, so one page alone can end within one read:
    // git's rate over the pages after the first.
    // Its rate swings widely between runs on a busy machine: the median of several.
    QList<double> git;
    for (int round = 0; round < context.size(7, 3); ++round) {
        const QList<double> ends = gitPageEnds(repo, pages + 1);
        if (ends.size() > 1) git.append((ends.last() - ends.first()) / double(ends.size() - 1));
    }
    report(QStringLiteral("history-page-next"), median(ours), median(git), 1.5);
    std::printf("history-page-next: %lld pages, slowest %.1f ms (bar 50 ms), painted after %.1f ms\n",
                (long long)ours.size(), slowest, median(painted));
    std::fflush(stdout);
}

// When git, reading a file's log as the history does, has printed its first commit.
double gitFirstCommit(const QString& repo, const QString& path) {
    ChildProcessRequest request =
        GitRequest::make(LogWalk::arguments(LogScope::head(), path), repo, LogWalk::environment(path));
    double first = -1;
    QElapsedTimer timer;
    timer.start();
    request.onOutput = [&](QByteArrayView bytes) {
        if (first < 0 && bytes.contains('\0')) first = double(timer.nsecsElapsed()) / 1e6;
    };
    ChildProcess::run(request);
    return first;
}

// A clone of the history with a file that 16 recent commits changed, on top of the history's own.
QString cloneWithRareFile(const QString& bare, const QTemporaryDir& folder, const QString& path) {
    const QString repo = folder.filePath(QStringLiteral("clone"));
    runQuietly(folder.path(), {QStringLiteral("git"), QStringLiteral("clone"), QStringLiteral("--quiet"),
                               QStringLiteral("--shared"), bare, repo});
    QDir(repo).mkpath(QFileInfo(path).path());
    for (int i = 0; i < 16; ++i) {
        QFile file(repo + QLatin1Char('/') + path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write("version " + QByteArray::number(i) + "\n");
        file.close();
        runQuietly(repo, {QStringLiteral("git"), QStringLiteral("add"), path});
        runQuietly(repo, {QStringLiteral("git"), QStringLiteral("-c"), QStringLiteral("user.name=A"),
                          QStringLiteral("-c"), QStringLiteral("user.email=a@x"), QStringLiteral("commit"),
                          QStringLiteral("--quiet"), QStringLiteral("-m"),
                          QStringLiteral("Change the rare file, take %1").arg(i)});
    }
    return repo;
}

// A file's history as the History button opens it: the window's history shows its first page, then
// the file is picked. Until its first rows show, against git printing the first of them; and until
// its commits are all listed, against `git log --follow` on it. In long merge-heavy histories, for a
// file changed all along (as diff.c is in git's own) and for one with 16 recent commits.
void fileHistory(const Context& context) {
    const QString rare = QStringLiteral("docs/rare.txt");
    const QString busy = QStringLiteral("src/file7.txt");
    MergeHistoryShape large = MergeHistoryShape::busyProject(context);
    large.commits = context.size(500000, 3000);
    for (const auto& [shape, size] : {std::pair{MergeHistoryShape::busyProject(context), QString()},
                                      std::pair{large, QStringLiteral("500k")}}) {
        const QString bare = generatedMergeHistory(context, shape);
        removeCommitGraph(bare);
        QTemporaryDir folder;
        const QString repo = cloneWithRareFile(bare, folder, rare);
        const PrivateHome home;
        for (const QString& path : {rare, busy}) {
            const QStringList gitLog{QStringLiteral("git"), QStringLiteral("log"), QStringLiteral("--follow"),
                                     QStringLiteral("--"), path};
            qsizetype listed = 0;
            QList<double> ours, git, oursFirst, gitFirst, late;
            for (int run = 0; run < context.size(size.isEmpty() ? 5 : 3, 2); ++run) {
                ShownLog shown(repo);
                HistoryModel& history = *HistoryModel::of(shown.model);
                shown.showHistory();
                QElapsedTimer timer;
                timer.start();
                shown.model.showFileHistory(path, HistoryFileTab::changes, std::nullopt);
                const auto showsFile = [&] { return history.file() == path && !history.commits().isEmpty(); };
                while (!showsFile())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                shown.paint();
                const double first = double(timer.nsecsElapsed()) / 1e6;
                while (history.isLoading())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                shown.paint();
                ours.append(double(timer.nsecsElapsed()) / 1e6);
                oursFirst.append(first);
                listed = history.commits().size();
                gitPool().waitForDone();
                git.append(medianMs(1, [&] { runQuietly(repo, gitLog); }));
                gitFirst.append(gitFirstCommit(repo, path));
                late.append(first - gitFirst.last());
            }
            QStringList about;
            if (!size.isEmpty()) about << size;
            if (path == busy) about << QStringLiteral("busy file");
            const QString name =
                QStringLiteral("file-history") +
                (about.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(about.join(u' ')));
            report(name, median(ours), median(git), 1.3);
            std::printf("%s: first rows shown after %.1f ms, git printed the first commit after %.1f ms; "
                        "later than git by %.1f ms (bar 50 ms), %lld commits\n",
                        qPrintable(name), median(oursFirst), median(gitFirst), median(late),
                        (long long)listed);
            std::fflush(stdout);
            if (path == rare && listed != 16)
                std::fprintf(stderr, "%s: %lld commits\n", qPrintable(name), (long long)listed);
        }
    }
}

// The keystroke right after the window opened, while its first load still runs: the peak of the git
// children while the first page loads, against git's own walk of the log; and after it, while the walk
// reads the rest of git's log beside the branch facts, until no git is left.
void fromTheKeystroke(const QString& repo, double gitPeak) {
    RepositoryModel model(QUrl::fromLocalFile(repo), WatcherFactory{});
    HistoryLog column(model, *HistoryModel::of(model));
    column.resize(440, 900);
    column.show();
    QCoro::Task<> starting = model.start();
    const double programBefore = ProcessMemory::now().programMB;
    WindowPresentation::of(model)->toggleHistory(); // as Ctrl+Alt+H does
    HistoryModel& history = *HistoryModel::of(model);
    ProcessMemory loadingPeak;
    ProcessMemory afterPeak;
    QElapsedTimer clock;
    clock.start();
    double firstPage = -1;
    const auto sample = [&] {
        const ProcessMemory now = ProcessMemory::now();
        ProcessMemory& peak = firstPage < 0 ? loadingPeak : afterPeak;
        if (now.childrenMB > peak.childrenMB) {
            peak.childrenMB = now.childrenMB;
            peak.commands = now.commands;
        }
        peak.programMB = std::max(peak.programMB, now.programMB);
        return now;
    };
    // The page ends the first span where the model publishes it, before it reads anything after it: a
    // turn of the event loop that publishes the page also starts the branch facts' git and paints.
    const QMetaObject::Connection published =
        QObject::connect(&history, &HistoryModel::isLoadingChanged, &history, [&] {
            if (firstPage >= 0 || history.commits().size() < HistoryModel::pageSize || history.isLoading())
                return;
            sample();
            firstPage = double(clock.elapsed());
        });
    bool walking = true;
    while (walking || firstPage < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        walking = sample().children > 0 && clock.elapsed() < 60000;
    }
    QObject::disconnect(published);
    QCoro::waitFor(std::move(starting));
    report(QStringLiteral("history-memory (from the keystroke to the first page, git children)"),
           loadingPeak.childrenMB, gitPeak, 1.0, QStringLiteral("git"), QStringLiteral("MB"));
    std::printf("history-memory (from the keystroke): first page after %.0f ms; program %.0f MB before, "
                "%.0f MB at most; after the page, children %.0f MB at most; git's own whole walk peaks at "
                "%.0f MB\n",
                firstPage, programBefore, std::max(loadingPeak.programMB, afterPeak.programMB),
                afterPeak.childrenMB, gitPeak);
    for (const auto& [when, peak] : {std::pair{"before", &loadingPeak}, std::pair{"after", &afterPeak}})
        for (const QString& child : std::as_const(peak->commands))
            std::printf("history-memory (from the keystroke): at the peak %s the page, %s\n", when,
                        qPrintable(child));
    std::fflush(stdout);
    WindowPresentation::of(model)->toggleHistory();
    runUntil([] { return true; }, 200);
    gitPool().waitForDone();
}

// Set in a launch of this program that measures the shown history alone: git's peak, in MB.
constexpr char shownHistoryVariable[] = "CORVASK_BENCH_SHOWN_HISTORY";

// The history shown, idle and then paged to its end, in a process that read nothing before it, so
// that the heap an earlier model freed and kept is not counted as this one's.
void shownHistoryMemory(const QString& repo, double gitPeak) {
    ShownLog shown(repo);
    HistoryModel& history = *HistoryModel::of(shown.model);
    shown.showHistory();
    // The user looks at the page: whatever the history still reads goes on meanwhile, or waits.
    QElapsedTimer idle;
    idle.start();
    double childrenEnded = -1;
    while (idle.elapsed() < 3000 || (childrenEnded < 0 && idle.elapsed() < 30000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (childrenEnded < 0 && ProcessMemory::now().children == 0) childrenEnded = double(idle.elapsed());
        QThread::msleep(20);
    }
    const ProcessMemory shownIdle = ProcessMemory::now();
    report(QStringLiteral("history-memory (first page, idle)"), shownIdle.totalMB(), 100, 1.0,
           QStringLiteral("bar"), QStringLiteral("MB"));
    std::printf("history-memory (first page, idle): program %.0f MB, %d children with %.0f MB; git ended "
                "%s\n",
                shownIdle.programMB, shownIdle.children, shownIdle.childrenMB,
                childrenEnded < 0 ? "never"
                                  : qPrintable(QStringLiteral("%1 ms after the page").arg(childrenEnded)));

    // End, as the keyboard asks it: page on until the log's last commit is listed.
    QElapsedTimer toEnd;
    toEnd.start();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(shown.column.list(), &end);
    while (history.hasMore() || history.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    shown.paint();
    const double endMs = double(toEnd.nsecsElapsed()) / 1e6;
    const ProcessMemory atEnd = ProcessMemory::now();
    report(QStringLiteral("history-memory (after End)"), atEnd.totalMB(), gitPeak, 1.0, QStringLiteral("git"),
           QStringLiteral("MB"));
    std::printf("history-memory (after End): %lld commits listed in %.0f ms; program %.0f MB, %d children "
                "with %.0f MB; git's own whole walk peaks at %.0f MB\n",
                (long long)history.commits().size(), endMs, atEnd.programMB, atEnd.children, atEnd.childrenMB,
                gitPeak);
    std::fflush(stdout);
}

// What the history costs the machine while it shows, its git children counted: with the first page of
// the log shown and idle, against a bar of 100 MB; and after End has paged through the whole log,
// against git's own peak while it walks that log whole. A history without a commit-graph file, where
// git holds the whole walk in memory until it has printed it.
void historyMemory(const Context& context) {
    const QString repo = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    const PrivateHome home;
    if (const QString peak = qEnvironmentVariable(shownHistoryVariable); !peak.isEmpty()) {
        shownHistoryMemory(repo, peak.toDouble());
        return;
    }
    removeCommitGraph(repo);
    const QStringList gitLog = QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) +
                               LogWalk::arguments(LogScope::head(), std::nullopt);
    QList<double> gitPeaks;
    for (int run = 0; run < 3; ++run)
        gitPeaks.append(peakMemoryMB(repo, gitLog));
    const double gitPeak = median(gitPeaks);

    fromTheKeystroke(repo, gitPeak);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(shownHistoryVariable), QString::number(gitPeak));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{QStringLiteral("history-memory")};
    if (context.quick) arguments.prepend(QStringLiteral("--quick"));
    child.start(ownProgram(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("history-memory: the shown history failed");
}

// The same two lines a row shows, as text, for the peer list.
class PlainLog : public QAbstractListModel {
  public:
    explicit PlainLog(const CommitLog& commits) : commits(commits) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(commits.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::SizeHintRole) return QSize(440, 46);
        if (role != Qt::DisplayRole) return {};
        const Commit& commit = commits.at(index.row());
        return commit.subject + QLatin1Char('\n') + commit.author + QStringLiteral(" \u00b7 ") +
               commit.shortHash() + QStringLiteral("  ") + age(commit.date);
    }

  private:
    // Cached by date as the log's own list caches it.
    QString age(const QDateTime& date) const {
        const qint64 key = date.toMSecsSinceEpoch();
        const auto found = ages.constFind(key);
        if (found != ages.cend()) return *found;
        return *ages.insert(key, RelativeTime::string(date, MinuteTicker::shared().now(), QLocale()));
    }
    const CommitLog& commits;
    mutable QHash<qint64, QString> ages;
};

// Scrolls a view from top to bottom, painting a page at a time; returns the pages painted. A long list
// is sampled at most `most` pages spread evenly over it: every page paints a whole screen alike.
int pageThrough(QAbstractScrollArea& view, int most = 400) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    const int step = std::max(bar->pageStep(), (bar->maximum() + bar->pageStep()) / most);
    int frames = 0;
    for (int value = 0;; value += step) {
        bar->setValue(value);
        view.viewport()->repaint();
        ++frames;
        if (value >= bar->maximum()) break;
    }
    return frames;
}

void historyScroll(const Context& context) {
    const QString repo = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    const int count = MergeHistoryShape::busyProject(context).commits;
    const PrivateHome home;
    const Repository repository(repo);
    ShownLog shown(repo);
    HistoryModel& history = *HistoryModel::of(shown.model);
    QCoro::waitFor(history.load(repository, repo, std::nullopt));
    // Every commit of every lane, with its graph: a reload reads as many as are loaded.
    QCoro::waitFor(history.setScope(HistoryModel::Scope::all()));
    history.setCommits(repository.log(LogScope::all(), std::nullopt, count, 0));
    QCoro::waitFor(history.reload());

    QListView peer;
    PlainLog plain(history.commits());
    peer.setModel(&plain);
    peer.setUniformItemSizes(true);
    peer.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    peer.setFrameShape(QFrame::NoFrame);
    peer.resize(440, 900);
    peer.show();
    // The list view lays its items out from the event loop.
    QCoreApplication::processEvents();

    int ourPages = 0;
    int listPages = 0;
    const auto [ours, list] = medianPairMs(
        3, [&] { ourPages = pageThrough(*shown.column.list()); }, [&] { listPages = pageThrough(peer); });
    report(QStringLiteral("history-scroll"), ours / ourPages, list / listPages, 1.5,
           QStringLiteral("QListView"));
    std::printf("history-scroll: %lld rows, %d lanes, %d and %d pages\n", (long long)history.commits().size(),
                history.graphLanes(), ourPages, listPages);
    std::fflush(stdout);
}

} // namespace

CORVASK_SHORT_BENCHMARK("history-first-page", historyFirstPage);
CORVASK_BENCHMARK("history-scroll", historyScroll);
CORVASK_SHORT_BENCHMARK("history-page-next", historyPageNext);
CORVASK_BENCHMARK("file-history", fileHistory);
CORVASK_BENCHMARK("history-memory", historyMemory);

} // namespace corvask::bench

#endif
