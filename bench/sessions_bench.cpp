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
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvask::bench {
namespace {

constexpr int sessionCount = 8;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Eight shell sessions whose "login shell" prints the file at once and ends: the whole path of the
// program's side, from the pty reads through libvterm and the views' damage to the sessions' output notes.
// With a heartbeat, their views are on screen and paint as the output streams, and the heartbeat watches
// the stream (the starts are not what it measures).
double throughSessions(const QString& directory, Heartbeat* heartbeat = nullptr) {
    std::vector<std::shared_ptr<TerminalSession>> sessions;
    QEventLoop loop;
    int ended = 0;
    for (int i = 0; i < sessionCount; ++i) {
        auto session = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell,
                                                         std::nullopt, directory);
        AgentTerminalView* view = TerminalHost::viewOf(*session);
        if (heartbeat) {
            view->resize(640, 400);
            view->show();
        }
        QObject::connect(session.get(), &TerminalSession::runStateChanged, &loop, [&, raw = session.get()] {
            if (raw->runState().value == TerminalSession::RunState::Case::exited && ++ended == sessionCount)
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

// The same eight programs on ptys of their own, read into nothing by one thread.
double rawReads(const QString& file) {
    const QByteArray path = file.toLocal8Bit();
    QElapsedTimer clock;
    clock.start();
    std::vector<pollfd> masters;
    std::vector<pid_t> children;
    for (int i = 0; i < sessionCount; ++i) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        int master;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) std::abort();
        if (pid == 0) {
            execl("/bin/cat", "cat", path.constData(), static_cast<char*>(nullptr));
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

// A folder holding a file of mixed terminal output and a "login shell" that prints it; while it lives,
// new sessions keep their files in it and run that shell.
class Feeder {
  public:
    explicit Feeder(const Context& context) {
        file = folder.filePath(QStringLiteral("output.txt"));
        {
            QFile out(file);
            const QByteArray bytes = mixedTerminalText(context.size(10 << 20, 64 << 10));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
        }
        const QString feeder = folder.filePath(QStringLiteral("feeder"));
        {
            QFile out(feeder);
            if (!out.open(QIODevice::WriteOnly)) std::abort();
            out.write("#!/bin/sh\nexec /bin/cat '" + file.toLocal8Bit() + "'\n");
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("SHELL", feeder.toLocal8Bit());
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
    QString output() const { return file; }

  private:
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedShell = qgetenv("SHELL");
    QTemporaryDir folder;
    QString file;
};

void sessionsOutput(const Context& context) {
    const Feeder feeder(context);
    const int runs = context.quick ? 1 : 5;
    std::vector<double> ours;
    std::vector<double> raw;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(throughSessions(feeder.directory()));
        raw.push_back(rawReads(feeder.output()));
    }
    report(QStringLiteral("sessions-output"), median(ours), median(raw), 3, QStringLiteral("pty-read"));
}

// The longest the window goes without answering while eight shown sessions stream at full speed.
void sessionsStall(const Context& context) {
    const Feeder feeder(context);
    const int runs = context.quick ? 1 : 3;
    std::vector<double> stalls;
    for (int run = 0; run < runs; ++run) {
        Heartbeat heartbeat;
        throughSessions(feeder.directory(), &heartbeat);
        stalls.push_back(heartbeat.stopMs());
    }
    report(QStringLiteral("sessions-stall"), median(stalls), 50, 1, QStringLiteral("budget"));
}

} // namespace

CORVASK_BENCHMARK("sessions-output", sessionsOutput);
CORVASK_BENCHMARK("sessions-stall", sessionsStall);

} // namespace corvask::bench

#endif
