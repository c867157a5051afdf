#ifdef CORVASK_BENCH_WIDGETS

#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "app/model/history_model.h"
#include "app/model/repository_model.h"
#include "app/ui/minute_ticker.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/history_log.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/relative_time.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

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
        : model(QUrl::fromLocalFile(repo), WatcherFactory{}), column(model, *model.history()) {
        column.resize(440, 900);
        column.show();
    }
    void paint() { column.list()->viewport()->repaint(); }

    RepositoryModel model;
    HistoryLog column;
};

// The first page of HEAD's log, read and painted with its graph, against the same git log with -n 300.
void historyFirstPage(const Context& context) {
    const QString repo = generatedRepository(context, RepoShape::laneHistory(context.size(1000000, 3000)));
    const PrivateHome home;
    const Repository repository(repo);
    const std::optional<QString> base = repository.defaultBranch();
    const QStringList gitLog = QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) +
                               Commit::logArguments() +
                               QStringList{QStringLiteral("-n"), QString::number(HistoryModel::pageSize),
                                           QStringLiteral("--skip=0")} +
                               LogScope::head().arguments() + QStringList{QStringLiteral("--")};
    const QString graphFile = repo + QStringLiteral("/.git/objects/info/commit-graph");
    QFile::remove(graphFile);
    QDir(repo + QStringLiteral("/.git/objects/info/commit-graphs")).removeRecursively();

    for (const bool withGraph : {false, true}) {
        if (withGraph)
            runQuietly(repo, {QStringLiteral("git"), QStringLiteral("commit-graph"), QStringLiteral("write"),
                              QStringLiteral("--reachable")});
        // A fresh model and column for each run, made before any timing. A run ends when the rows are
        // painted; the branch facts the load reads after the log are awaited outside the timing.
        const int runs = withGraph ? 5 : 3;
        std::vector<std::unique_ptr<ShownLog>> fresh;
        for (int i = 0; i < runs; ++i)
            fresh.push_back(std::make_unique<ShownLog>(repo));
        QList<double> ours;
        QList<double> git;
        qsizetype painted = 0;
        for (const std::unique_ptr<ShownLog>& shown : fresh) {
            HistoryModel& history = *shown->model.history();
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
        report(withGraph ? QStringLiteral("history-first-page (commit-graph)")
                         : QStringLiteral("history-first-page"),
               median(ours), median(git), 1.5);
        if (painted != HistoryModel::pageSize)
            std::fprintf(stderr, "history-first-page: %lld rows\n", (long long)painted);
    }
    // The repository stays as log-whole expects it.
    QFile::remove(graphFile);
}

// The same two lines a row shows, as text, for the peer list.
class PlainLog : public QAbstractListModel {
  public:
    explicit PlainLog(const QList<Commit>& commits) : commits(commits) {}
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
    const QList<Commit>& commits;
    mutable QHash<qint64, QString> ages;
};

// Scrolls a view from top to bottom by pages, painting each page at once; returns the pages.
int pageThrough(QAbstractScrollArea& view) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    int frames = 0;
    for (int value = 0;; value += bar->pageStep()) {
        bar->setValue(value);
        view.viewport()->repaint();
        ++frames;
        if (value >= bar->maximum()) break;
    }
    return frames;
}

void historyScroll(const Context& context) {
    const int count = context.size(100000, 2000);
    const QString repo = generatedRepository(context, RepoShape::laneHistory(count));
    const PrivateHome home;
    const Repository repository(repo);
    ShownLog shown(repo);
    HistoryModel& history = *shown.model.history();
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

CORVASK_BENCHMARK("history-first-page", historyFirstPage);
CORVASK_BENCHMARK("history-scroll", historyScroll);

} // namespace corvask::bench

#endif
