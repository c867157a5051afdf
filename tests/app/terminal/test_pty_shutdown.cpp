#include "app/terminal/pty_process.h"
#include "app/terminal/pty_shutdown.h"
#include "app/terminal/terminal_emulator.h"
#include "support/isolation.h"
#include "support/terminal_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

using namespace corvask;

namespace {

// Processes anywhere on the machine, not yet ended, whose session is one of `sessions`, read from /proc.
int processesIn(const std::set<pid_t>& sessions) {
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid pgrp session …: the name may hold anything, so fields are counted after
        // its ")".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // An ended process waits as a zombie for its parent (init, for orphans) to reap it.
        if (fields.size() > 3 && fields[0] != "Z" && sessions.count(static_cast<pid_t>(fields[3].toInt())))
            ++count;
    }
    return count;
}

} // namespace

class PtyShutdownTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Programs that ignore the polite signals, with children of their own that do too, one of them a
    // job in a group of its own, as a shell runs its jobs: quitting stops them, waits at most the grace
    // period and kills the rest, so none outlives the program.
    void quittingLeavesNoProcessOfAnySession() {
        std::vector<std::unique_ptr<TerminalEmulator>> sessions;
        std::set<pid_t> leaders; // each leads its group and its session
        for (int i = 0; i < 20; ++i) {
            auto terminal = std::make_unique<TerminalEmulator>();
            PtyLaunch launch;
            launch.program = QStringLiteral("/bin/bash");
            launch.arguments = {
                QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"),
                QStringLiteral("trap '' TERM HUP; (trap '' TERM HUP; sleep 600) & "
                               "(trap '' TERM HUP; sleep 600 & wait) & "
                               "set -m; (trap '' TERM HUP; exec sleep 600) & echo READY$((1+1)); wait")};
            launch.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
            terminal->start(launch);
            leaders.insert(terminal->processId());
            sessions.push_back(std::move(terminal));
        }
        for (const auto& terminal : sessions)
            QVERIFY(testing::waitForText(*terminal, QStringLiteral("READY2")));
        // The second subshell may start its sleep after the echo.
        QTRY_VERIFY_WITH_TIMEOUT(processesIn(leaders) >= 20 * 5, 20000);

        for (const auto& terminal : sessions)
            terminal->terminate();
        QElapsedTimer clock;
        clock.start();
        int turns = 0;
        QVERIFY(PtyShutdown::awaitAll(PtyProcess::defaultGraceMs, [&](int left) {
            QVERIFY(left > 0 && left <= 20);
            ++turns;
        }));
        // Only against a hang: left alone, the sleeps would take ten minutes.
        QVERIFY2(clock.elapsed() < 120000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(turns > 0);
        // The terminals are still there, as when the program exits without tearing its windows down.
        QCOMPARE(processesIn(leaders), 0);
        QCOMPARE(PtyProcess::liveCount(), 0);
    }

    // The end is reported on the reader's thread after the reap: quitting waits for the report too, so
    // that no reader is still at work on its terminal while the program tears down.
    void waitsForTheReportOfAnEnd() {
        std::atomic<bool> reported = false;
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"), QStringLiteral("exit 3")};
        PtyProcess::Callbacks callbacks;
        callbacks.exited = [&](int) {
            QThread::msleep(300);
            reported = true;
        };
        PtyProcess process(launch, callbacks);
        QVERIFY(PtyShutdown::awaitAll(PtyProcess::defaultGraceMs, {}));
        QVERIFY(reported);
    }

    // A terminal flooding at the end, while no event loop announces its output any more (the parse
    // waits for that once a good deal is parsed): the end still comes, with nothing left running.
    void endsATerminalFloodingWhenNoEventsRun() {
        TerminalEmulator terminal;
        PtyLaunch launch;
        launch.program = QStringLiteral("/usr/bin/yes");
        launch.arguments = {
            QStringLiteral("a line of output as long as a build prints, over and over again")};
        launch.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
        terminal.start(launch);
        QThread::msleep(300);
        QElapsedTimer clock;
        clock.start();
        PtyShutdown::endAll();
        // Only against a hang: a loaded machine parses the last output slowly.
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(PtyProcess::liveCount(), 0);
    }

    // With a grace of ten minutes, a wait for nothing would stand out against the hang guard.
    void returnsAtOnceWhenNothingRuns() {
        QElapsedTimer clock;
        clock.start();
        int turns = 0;
        QVERIFY(PtyShutdown::awaitAll(10 * 60 * 1000, [&](int) { ++turns; }));
        QCOMPARE(turns, 0);
        QVERIFY2(clock.elapsed() < 120000, qPrintable(QString::number(clock.elapsed())));
    }
};

CORVASK_TEST_MAIN(PtyShutdownTest)
#include "test_pty_shutdown.moc"
