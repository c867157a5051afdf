#include "bench/bench.h"

#include "app/terminal/terminal_emulator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvask::bench {
namespace {

// Lines of plain words mixed with 16-colour, 256-colour and true-colour SGR codes.
QByteArray mixedText(qsizetype size) {
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i) {
        block += "commit " + QByteArray::number(i * 7919, 16) + " \x1b[3" + QByteArray::number(i % 8) + "mauthor\x1b[0m ";
        block += "\x1b[38;5;" + QByteArray::number(i % 256) + "mfile_" + QByteArray::number(i) + ".cpp\x1b[0m ";
        block += "\x1b[1;38;2;" + QByteArray::number(i % 256) + ";100;200m+" + QByteArray::number(i % 97) + "\x1b[0m ";
        block += QByteArray(i % 60, 'x') + '\n';
    }
    QByteArray out;
    while (out.size() < size) out += block;
    out.truncate(size);
    return out;
}

QString writeFile(const QTemporaryDir& folder, const QByteArray& bytes) {
    const QString path = folder.filePath(QStringLiteral("output.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
    return path;
}

void catThroughTerminal(const QString& path) {
    TerminalEmulator terminal(24, 80);
    QEventLoop loop;
    QObject::connect(&terminal, &TerminalEmulator::finished, &loop, &QEventLoop::quit);
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/cat");
    launch.arguments = {path};
    terminal.start(launch);
    loop.exec();
}

// The same program on a pty, read into nothing.
void catIntoNothing(const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execl("/bin/cat", "cat", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    char buffer[1 << 16];
    while (read(master, buffer, sizeof buffer) > 0) {}
    close(master);
    int status;
    waitpid(pid, &status, 0);
}

void throughput(const Context& context) {
    QTemporaryDir folder;
    const QString path = writeFile(folder, mixedText(context.size(100, 1) << 20));
    const int runs = context.quick ? 1 : 3;
    const double ours = medianMs(runs, [&] { catThroughTerminal(path); });
    const double plain = medianMs(runs, [&] { catIntoNothing(path); });
    report(QStringLiteral("terminal-throughput"), ours, plain, 3, QStringLiteral("pty-read"));
}

} // namespace

CORVASK_BENCHMARK("terminal-throughput", throughput);

} // namespace corvask::bench
