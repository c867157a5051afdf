#ifdef CORVASK_BENCH_WIDGETS

#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "bench/terminal_text.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvask::bench {
namespace {

constexpr int sessionCount = 8;
// The stall probe's beat: the window's thread sleeps between beats, as it does while it waits for events.
constexpr int stallProbeMs = 2;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Shell sessions whose "login shell" prints its output at once and ends: the whole path of the
// program's side, from the pty reads through libvterm and the views' damage to the sessions' output notes.
// With a heartbeat, their views are on screen and paint as the output streams, and the heartbeat watches
// the stream (the starts are not what it measures).
double throughSessions(const QString& directory, int count, Heartbeat* heartbeat = nullptr) {
    std::vector<std::shared_ptr<TerminalSession>> sessions;
    QEventLoop loop;
    int ended = 0;
    for (int i = 0; i < count; ++i) {
        auto session = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell,
                                                         std::nullopt, directory);
        AgentTerminalView* view = TerminalHost::viewOf(*session);
        if (heartbeat) {
            view->resize(640, 400);
            view->show();
        }
        QObject::connect(session.get(), &TerminalSession::runStateChanged, &loop, [&, raw = session.get()] {
            if (raw->runState().value == TerminalSession::RunState::Case::exited && ++ended == count)
                loop.quit();
        });
        sessions.push_back(std::move(session));
    }
    // The views' first paint (fonts, glyph caches) is done before the stream, which is what is measured.
    if (heartbeat) QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (const auto& session : sessions)
        session->start(false);
    if (heartbeat) heartbeat->start();
    loop.exec();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The same programs on ptys of their own, read into nothing by one thread, as a terminal that only
// drains its pty would.
double rawReads(const QString& shell, int count) {
    const QByteArray path = shell.toLocal8Bit();
    QElapsedTimer clock;
    clock.start();
    std::vector<pollfd> masters;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        int master;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) std::abort();
        if (pid == 0) {
            execl(path.constData(), path.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        masters.push_back({master, POLLIN, 0});
        children.push_back(pid);
    }
    std::vector<char> buffer(1 << 16);
    size_t open = masters.size();
    while (open > 0) {
        poll(masters.data(), masters.size(), -1);
        for (pollfd& master : masters) {
            if (master.fd < 0 || !(master.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (read(master.fd, buffer.data(), buffer.size()) <= 0) {
                close(master.fd);
                master.fd = -1;
                --open;
            }
        }
    }
    for (pid_t child : children) {
        int status;
        waitpid(child, &status, 0);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A folder holding a "login shell" that runs a script and ends; while it lives, new sessions keep their
// files in it and run that shell.
class Feeder {
  public:
    explicit Feeder(const QByteArray& script) {
        shell = folder.filePath(QStringLiteral("feeder"));
        {
            QFile out(shell);
            if (!out.open(QIODevice::WriteOnly) || out.write("#!/bin/sh\n" + script + '\n') < 0) std::abort();
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("SHELL", shell.toLocal8Bit());
        ShellEnvironment::useFixed(ProcessEnvironment::current());
    }
    ~Feeder() {
        for (const auto& [name, saved] :
             {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"SHELL", savedShell}}) {
            if (saved.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, saved);
        }
    }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    QString directory() const { return folder.path(); }
    QString program() const { return shell; }
    QString filePath(const QString& name) const { return folder.filePath(name); }

  private:
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedShell = qgetenv("SHELL");
    QTemporaryDir folder;
    QString shell;
};

// A feeder printing a file of mixed terminal output.
QByteArray mixedOutputScript(const Context& context, const QString& file) {
    QFile out(file);
    const QByteArray bytes = mixedTerminalText(context.size(10 << 20, 64 << 10));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
    return "exec /bin/cat '" + file.toLocal8Bit() + "'";
}

void sessionsOutput(const Context& context) {
    QTemporaryDir files;
    const Feeder feeder(mixedOutputScript(context, files.filePath(QStringLiteral("output.txt"))));
    const int runs = context.quick ? 1 : 5;
    std::vector<double> ours;
    std::vector<double> raw;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(throughSessions(feeder.directory(), sessionCount));
        raw.push_back(rawReads(feeder.program(), sessionCount));
    }
    report(QStringLiteral("sessions-output"), median(ours), median(raw), 3, QStringLiteral("pty-read"));
}

// The longest the window goes without answering while eight shown sessions stream at full speed: the
// median of several runs, each run's worst gap and how much of it the window's thread ran (the rest it
// waited, for a lock or for a processor).
void sessionsStall(const Context& context) {
    QTemporaryDir files;
    const Feeder feeder(mixedOutputScript(context, files.filePath(QStringLiteral("output.txt"))));
    const int runs = context.quick ? 1 : 5;
    std::vector<double> stalls;
    QString each;
    for (int run = 0; run < runs; ++run) {
        Heartbeat heartbeat(stallProbeMs);
        throughSessions(feeder.directory(), sessionCount, &heartbeat);
        stalls.push_back(heartbeat.stopMs());
        each += QStringLiteral(" %1 (ran %2)")
                    .arg(stalls.back(), 0, 'f', 1)
                    .arg(heartbeat.longestRanMs(), 0, 'f', 1);
    }
    std::printf("sessions-stall: worst gaps in ms%s\n", qPrintable(each));
    report(QStringLiteral("sessions-stall"), median(stalls), 50, 1, QStringLiteral("budget"));
}

// Sessions streaming lines as fast as their programs print them, shown on screen: short lines (`yes`), where
// a terminal's cost is per line, and long ones that wrap, where it is per byte. For each, the time to the
// end against the same programs on ptys read into nothing, the rate of each session, and the longest the
// window went without answering meanwhile. The pty's own line discipline turns each line feed into CR LF
// at a cost of its own per line, which bounds short lines for any terminal: with `stty -onlcr` and the
// program writing CR LF itself, the same bytes arrive without it, and the terminal's own cost shows.
void sessionsStream(const Context& context) {
    const qsizetype size = context.size(25 << 20, 256 << 10);
    const QByteArray longLine =
        "A long line of words as a build log or a listing prints them, running well past the width of "
        "the terminal so that each one wraps onto the next row and then onto a third row of the screen.";
    struct Case {
        const char* name;
        QByteArray script;
    };
    const QByteArray head = " | /usr/bin/head -c " + QByteArray::number(size);
    const Case cases[] = {
        {"short lines", "/usr/bin/yes" + head},
        {"short lines, -onlcr", "stty -onlcr; /usr/bin/yes \"$(printf 'y\\r')\"" + head},
        {"long lines", "/usr/bin/yes '" + longLine + "'" + head},
        {"long lines, -onlcr", "stty -onlcr; /usr/bin/yes \"$(printf '" + longLine + "\\r')\"" + head},
    };
    const int runs = context.quick ? 1 : 3;
    for (const Case& streamed : cases) {
        const Feeder feeder(streamed.script);
        for (const int count : {1, sessionCount}) {
            std::vector<double> ours;
            std::vector<double> raw;
            std::vector<double> stalls;
            QString each;
            for (int run = 0; run < runs; ++run) {
                Heartbeat heartbeat(stallProbeMs);
                ours.push_back(throughSessions(feeder.directory(), count, &heartbeat));
                stalls.push_back(heartbeat.stopMs());
                each += QStringLiteral(" %1 (ran %2)")
                            .arg(stalls.back(), 0, 'f', 1)
                            .arg(heartbeat.longestRanMs(), 0, 'f', 1);
                raw.push_back(rawReads(feeder.program(), count));
            }
            const QString name = QStringLiteral("sessions-stream (%1 × %2 MB of %3")
                                     .arg(count)
                                     .arg(double(size) / (1 << 20), 0, 'g', 3)
                                     .arg(QLatin1String(streamed.name));
            const auto rate = [&](double ms) { return double(size) / (1 << 20) / (ms / 1000); };
            std::printf("%s): %.1f MB/s a session, pty-read %.1f MB/s; worst gaps in ms%s\n",
                        qPrintable(name), rate(median(ours)), rate(median(raw)), qPrintable(each));
            report(name + QLatin1Char(')'), median(ours), median(raw), 10, QStringLiteral("pty-read"));
            report(name + QStringLiteral(", longest stall)"), median(stalls), 50, 1,
                   QStringLiteral("budget"));
        }
    }
}

} // namespace

CORVASK_BENCHMARK("sessions-output", sessionsOutput);
CORVASK_BENCHMARK("sessions-stall", sessionsStall);
CORVASK_BENCHMARK("sessions-stream", sessionsStream);

} // namespace corvask::bench

#endif
