#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/model/window_presentation.h"
#include "app/ui/caption_label.h"
#include "app/ui/spinner.h"
#include "app/ui/tokens.h"
#include "app/views/history/history_log.h"
#include "kit/process/shell_environment.h"
#include "support/artefacts.h"
#include "support/child_processes.h"
#include "support/widgets_test_main.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

// `count` commits on main, each changing one of a few files, a minute apart from `clock`; with `path`,
// the last `touching` of them change that file too.
void importCommits(const TempRepo& repo, int count, qint64& clock, const QByteArray& path = {},
                   int touching = 0) {
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        clock += 60;
        const QByteArray when = QByteArray::number(clock) + " +0000\n";
        const QByteArray message = "Change " + QByteArray::number(i);
        const QByteArray content = QByteArray::number(clock);
        stream += "commit refs/heads/main\nauthor A <a@x> " + when + "committer A <a@x> " + when;
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        stream += "M 100644 inline f" + QByteArray::number(i % 3) + ".txt\ndata " +
                  QByteArray::number(content.size()) + "\n" + content + "\n";
        if (!path.isEmpty() && i >= count - touching)
            stream += "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) + "\n" +
                      content + "\n";
        stream += "\n";
    }
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, QString::fromUtf8(stream));
    repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
}

template <typename Commits> QStringList hashes(const Commits& commits) {
    QStringList list;
    for (const Commit& commit : commits)
        list << commit.hash;
    return list;
}

// A child of this process runs with the argument on its command line.
bool childRuns(const QByteArray& argument) {
    for (const QString& pid : childProcesses()) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) && command.readAll().split('\0').contains(argument))
            return true;
    }
    return false;
}

// Puts a shell script named git, which ends by running the real git, first on the login's PATH; returns
// the login environment to put back.
Environment wrapGit(const QTemporaryDir& bin, const QByteArray& before) {
    QFile wrapper(bin.filePath(QStringLiteral("git")));
    if (!wrapper.open(QIODevice::WriteOnly)) qFatal("cannot write the git wrapper");
    wrapper.write("#!/bin/sh\n" + before + "exec '" +
                  QStandardPaths::findExecutable(QStringLiteral("git")).toUtf8() + "' \"$@\"\n");
    wrapper.close();
    wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner);
    const Environment login = ShellEnvironment::current();
    Environment wrapped = login;
    wrapped.insert(QStringLiteral("PATH"),
                   bin.path() + QLatin1Char(':') + login.value(QStringLiteral("PATH")));
    ShellEnvironment::useFixed(wrapped);
    return login;
}

// The whole log is the one log of HEAD in date order; a file's follows renames in git's order.
const QByteArray wholeLogCase = "case \" $* \" in *\" --date-order \"*\" HEAD -- \") ";

void settlePools() {
    for (int round = 0; round < 60; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

class HistoryReadsTest : public QObject {
    Q_OBJECT

    // Long enough that git's log cannot end inside the pipe while a page is read ahead.
    TempRepo repo;
    RecordingWatchers watchers;

  private Q_SLOTS:
    void initTestCase() {
        qint64 clock = 1700000000;
        importCommits(repo, 40000, clock, "docs/notes.txt", 16);
    }

    // With the first page shown and nothing asked of it, the history holds no git: the walk read
    // git's log to its end and let it go, and the next page comes from what it read.
    void anIdleHistoryHoldsNoGit() {
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        WindowPresentation::of(*model)->toggleHistory();
        QTRY_VERIFY_WITH_TIMEOUT(history.commits().size() == HistoryModel::pageSize && !history.isLoading(),
                                 60000);
        settle(*model);
        settlePools();
        QTRY_COMPARE_WITH_TIMEOUT(childProcesses(), QStringList(), 60000);
        QVERIFY(history.hasMore());
        run(history.loadMore());
        QCOMPARE(childProcesses(), QStringList());
        const QList<Commit> whole = repo.repository().log(LogScope::head(), std::nullopt, 600, 0);
        QCOMPARE(hashes(history.commits()), hashes(whole));
        WindowPresentation::of(*model)->toggleHistory();
        settle(*model);
        settlePools();
    }

    // The History button on a file reads the file's own log at once: its rows come while the whole
    // log, held back here before git starts, has printed nothing.
    void aFileHistoryDoesNotWaitForTheWholeLog() {
        QTemporaryDir bin;
        const QString gate = bin.filePath(QStringLiteral("open"));
        const Environment login = wrapGit(bin, wholeLogCase + "while [ ! -e '" + gate.toUtf8() +
                                                   "' ]; do sleep 0.05; done ;; esac\n");
        auto model = makeViewModel(repo.path(), watchers);
        // However the test ends, the held log goes on before the model, which waits for it, is gone, and
        // later tests' gits run unwrapped: a check that fails here must not leave the rest hanging.
        const auto release = qScopeGuard([&] {
            QFile(gate).open(QIODevice::WriteOnly);
            [[maybe_unused]] const bool ended =
                QTest::qWaitFor([] { return !childRuns("--date-order"); }, 60000); // the gate goes with `bin`
            ShellEnvironment::useFixed(login);
        });
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        WindowPresentation::of(*model)->toggleHistory();
        // A hang guard: on a machine busy with the whole suite the log has taken over a minute to start.
        QTRY_VERIFY_WITH_TIMEOUT(childRuns("--date-order"), 120000);
        ReviewOperations::of(*model).showFileHistory(QStringLiteral("docs/notes.txt"),
                                                     HistoryFileTab::changes, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(history.file() && history.commits().size() == 16 && !history.isLoading(),
                                 60000);
        QVERIFY(!QFile::exists(gate));
        const QStringList followed = repo.git({"log", "--follow", "--format=%H", "--", "docs/notes.txt"})
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(hashes(history.commits()), followed);
        // The whole log, which the file's list replaced, was stopped rather than left waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!childRuns("--date-order"), 60000);
        QFile(gate).open(QIODevice::WriteOnly);
        WindowPresentation::of(*model)->toggleHistory();
        settle(*model);
        settlePools();
    }

    // The history come into sight while a load of the changes runs, the first or a later one, walks its
    // log once: the load's end finds it already read.
    void theHistoryShownBesideALoadWalksItsLogOnce_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("during the first load") << QStringLiteral("first");
        QTest::newRow("during a later load") << QStringLiteral("later");
    }
    void theHistoryShownBesideALoadWalksItsLogOnce() {
        QFETCH(QString, when);
        QTemporaryDir bin;
        const QString walks = bin.filePath(QStringLiteral("walks"));
        const Environment login =
            wrapGit(bin, wholeLogCase + "echo walk >> '" + walks.toUtf8() + "' ;; esac\n");
        const auto restore = qScopeGuard([&] { ShellEnvironment::useFixed(login); });
        auto model = makeViewModel(repo.path(), watchers);
        HistoryModel& history = *HistoryModel::of(*model);
        QCoro::Task<> starting = model.start();
        if (when == u"first")
            connect(&ChangesState::of(*model), &ChangesState::isLoadingChanged, this, [&] {
                if (ChangesState::of(*model).isLoading() && !WindowPresentation::of(*model)->showsHistory())
                    WindowPresentation::of(*model)->toggleHistory();
            });
        run(std::move(starting));
        QVERIFY(WindowPresentation::of(*model)->showsHistory() == (when != u"later"));
        if (when == u"later") {
            QCoro::Task<> refreshing = model.refresh();
            QVERIFY(ChangesState::of(*model).isLoading());
            WindowPresentation::of(*model)->toggleHistory();
            run(std::move(refreshing));
        }
        QTRY_VERIFY_WITH_TIMEOUT(history.commits().size() == HistoryModel::pageSize && !history.isLoading(),
                                 60000);
        settle(*model);
        settlePools();
        QFile walked(walks);
        QVERIFY(walked.open(QIODevice::ReadOnly));
        QCOMPARE(walked.readAll(), QByteArray("walk\n"));
        WindowPresentation::of(*model)->toggleHistory();
        settle(*model);
        settlePools();
    }

    // Closed, the history holds no git: the log read ahead, or still reading its first page, stops, and
    // the history opened again pages on through the same log.
    void aClosedHistoryStopsItsGit_data() {
        QTest::addColumn<bool>("firstPageRead");
        QTest::newRow("after its first page") << true;
        QTest::newRow("while its first page is read") << false;
    }
    void aClosedHistoryStopsItsGit() {
        QFETCH(bool, firstPageRead);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        WindowPresentation::of(*model)->toggleHistory();
        if (firstPageRead) {
            QTRY_COMPARE_WITH_TIMEOUT(history.commits().size(), qsizetype(HistoryModel::pageSize), 60000);
            QVERIFY(history.hasMore());
        }
        WindowPresentation::of(*model)->toggleHistory();
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        // The refresh's own reads end by themselves; the log's git is stopped.
        settle(*model);
        settlePools();
        QCOMPARE(childProcesses(), QStringList());
        QVERIFY(!history.isLoading());

        WindowPresentation::of(*model)->toggleHistory();
        QTRY_VERIFY_WITH_TIMEOUT(history.commits().size() >= HistoryModel::pageSize && !history.isLoading(),
                                 60000);
        run(history.loadMore());
        const QList<Commit> whole = repo.repository().log(LogScope::head(), std::nullopt, 600, 0);
        QCOMPARE(hashes(history.commits()), hashes(whole));
        WindowPresentation::of(*model)->toggleHistory();
        settle(*model);
        settlePools();
        QCOMPARE(childProcesses(), QStringList());
    }

    // A file's commits show in its log as git finds them, with the spinner and a count that says more
    // may come, while its walk of the older history goes on; the list ends as git's own `--follow` log.
    void aFileHistoryShowsItsCommitsAsGitFindsThem() {
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        HistoryLog log(*model, history);
        log.resize(440, 420);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        auto* count = log.findChild<CaptionLabel*>(QStringLiteral("historyCount"));
        auto* spinner = log.findChild<Spinner*>();
        std::optional<QString> countWhileLoading;
        bool walking = false;
        connect(&history, &HistoryModel::commitsChanged, this, [&] {
            if (countWhileLoading || !history.file() || history.commits().isEmpty() || !history.isLoading())
                return;
            QVERIFY(spinner->isVisible());
            countWhileLoading = count->text();
            walking = childRuns("--follow");
            // The count's new width is laid out before the grab.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (bool dark : {false, true}) {
                Tokens::forceAppearance(&log, dark);
                QVERIFY(saveGrab(log, dark ? "file-history-arriving-dark.png"
                                           : "file-history-arriving-light.png"));
            }
        });
        ReviewOperations::of(*model).showFileHistory(QStringLiteral("docs/notes.txt"),
                                                     HistoryFileTab::changes, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(history.file() && !history.commits().isEmpty() && !history.isLoading(),
                                 60000);
        QVERIFY(countWhileLoading);
        // The first rows came while git was still walking the older history.
        QVERIFY(walking);
        QVERIFY2(countWhileLoading->endsWith(QStringLiteral("+ commits")), qPrintable(*countWhileLoading));
        const QStringList followed = repo.git({"log", "--follow", "--format=%H", "--", "docs/notes.txt"})
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(followed.size(), 16);
        QCOMPARE(hashes(history.commits()), followed);
        QVERIFY(!history.hasMore());
        QCOMPARE(count->text(), QStringLiteral("16 commits"));
        QVERIFY(!spinner->isVisible());
        QCOMPARE(history.selectedCommit()->hash, followed.first());
        settle(*model);
        settlePools();
    }
};

CORVASK_WIDGETS_TEST_MAIN(HistoryReadsTest)
#include "test_history_reads.moc"
