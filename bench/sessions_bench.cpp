#ifdef CORVASK_BENCH_WIDGETS

#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "bench/bench.h"
#include "bench/feeder_shell.h"
#include "bench/heartbeat.h"
#include "bench/terminal_text.h"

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

// A feeder printing a file of mixed terminal output.
QByteArray mixedOutputScript(const Context& context, const QString& file) {
    QFile out(file);
    const QByteArray bytes = mixedTerminalText(context.size(10 << 20, 64 << 10));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
    return "exec /bin/cat '" + file.toLocal8Bit() + "'";
}

void sessionsOutput(const Context& context) {
    QTemporaryDir files;
    const FeederShell feeder(mixedOutputScript(context, files.filePath(QStringLiteral("output.txt"))));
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
// median of several runs of each run's worst gap less the time the window's thread waited in it for a
// processor, which is the machine's load, not ours. Each run's whole worst gap is shown beside it.
void sessionsStall(const Context& context) {
    QTemporaryDir files;
    const FeederShell feeder(mixedOutputScript(context, files.filePath(QStringLiteral("output.txt"))));
    const int runs = context.quick ? 1 : 7;
    std::vector<double> stalls;
    QString each;
    for (int run = 0; run < runs; ++run) {
        Heartbeat heartbeat(stallProbeMs);
        throughSessions(feeder.directory(), sessionCount, &heartbeat);
        const double gap = heartbeat.stopMs();
        stalls.push_back(heartbeat.longestOwnMs());
        each += QStringLiteral(" %1 (%2 without the waits for a processor)")
                    .arg(gap, 0, 'f', 1)
                    .arg(stalls.back(), 0, 'f', 1);
    }
    std::printf("sessions-stall: worst gaps in ms%s\n", qPrintable(each));
    report(QStringLiteral("sessions-stall"), median(stalls), 50, 1, QStringLiteral("budget"));
}

} // namespace

CORVASK_BENCHMARK("sessions-output", sessionsOutput);
CORVASK_BENCHMARK("sessions-stall", sessionsStall);

} // namespace corvask::bench

#endif
