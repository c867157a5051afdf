#ifdef CORVASK_BENCH_WIDGETS

#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "bench/bench.h"
#include "bench/terminal_text.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"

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
double throughSessions(const QString& directory) {
    std::vector<std::shared_ptr<TerminalSession>> sessions;
    QEventLoop loop;
    int ended = 0;
    for (int i = 0; i < sessionCount; ++i) {
        auto session = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell,
                                                         std::nullopt, directory);
        TerminalHost::viewOf(*session);
        QObject::connect(session.get(), &TerminalSession::runStateChanged, &loop, [&, raw = session.get()] {
            if (raw->runState().value == TerminalSession::RunState::Case::exited && ++ended == sessionCount)
                loop.quit();
        });
        sessions.push_back(std::move(session));
    }
    QElapsedTimer clock;
    clock.start();
    for (const auto& session : sessions)
        session->start(false);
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

void sessionsOutput(const Context& context) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("output.txt"));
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
    // The sessions' files go to a folder of the benchmark's own, and their shell is the feeder.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedShell = qgetenv("SHELL");
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("SHELL", feeder.toLocal8Bit());
    ShellEnvironment::useFixed(ProcessEnvironment::current());

    const int runs = context.quick ? 1 : 5;
    std::vector<double> ours;
    std::vector<double> raw;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(throughSessions(folder.path()));
        raw.push_back(rawReads(file));
    }
    for (const auto& [name, saved] :
         {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"SHELL", savedShell}}) {
        if (saved.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
    report(QStringLiteral("sessions-output"), median(ours), median(raw), 3, QStringLiteral("pty-read"));
}

} // namespace

CORVASK_BENCHMARK("sessions-output", sessionsOutput);

} // namespace corvask::bench

#endif
