/*
 * Measures memory in two ways, both resting on Linux. ProcessMemory::now reads /proc: its own
 * resident size first, then that of its descendants, found by walking the children lists.
 * peakMemoryMB instead spawns one command, waits for its end and takes the peak the kernel kept
 * for it. A process that cannot be read, started or waited for gives 0.
 */
#include "bench/process_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace corvask::bench {

namespace {

// The VmRSS line counts in kB: "VmRSS: 20480 kB" is cut down to "20480" and gives 20. A process
// that ended in the meantime has no file or no such line and gives 0.
double residentMB(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// The children of every thread of the process.
QStringList childrenOf(const QString& pid) {
    QStringList children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // The kernel lists a child under the thread that created it, so the main thread's list alone
    // would miss processes started from worker threads.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            children += QString::fromLatin1(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return children;
}

// A child between its spawn and its exec shares this process's memory, which it would count twice.
bool isSpawning(const QString& pid) {
    static const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == self;
}

} // namespace

ProcessMemory ProcessMemory::now() {
    ProcessMemory memory;
    memory.programMB = residentMB(QStringLiteral("self"));
    QStringList waiting = childrenOf(QStringLiteral("self"));
    // Takes from the front and appends at the back, so the tree is walked level by level. A
    // skipped process adds nothing to the figures, and its own children are not visited.
    while (!waiting.isEmpty()) {
        const QString pid = waiting.takeFirst();
        if (isSpawning(pid)) continue;
        ++memory.children;
        const double resident = residentMB(pid);
        memory.childrenMB += resident;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments in cmdline are separated by NUL bytes, which become spaces here. Of a long
        // command line the last 200 bytes are kept.
        if (command.open(QIODevice::ReadOnly))
            memory.commands.append(
                QStringLiteral("%1 MB: %2")
                    .arg(resident, 0, 'f', 0)
                    .arg(QString::fromLocal8Bit(command.readAll().replace('\0', ' ').trimmed().right(200))));
        waiting += childrenOf(pid);
    }
    return memory;
}

double peakMemoryMB(const QString& directory, const QStringList& command) {
    // These arrays own the bytes argv points to, so the list must be complete before the pointers
    // are taken and must outlive the spawn. The command must name at least a program.
    std::vector<QByteArray> arguments;
    for (const QString& each : command)
        arguments.push_back(each.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& each : arguments)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray folder = directory.toLocal8Bit();
    // Changes the folder in the child alone; this process's own working directory is shared by its
    // threads and stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "cannot start %s\n", argv.front());
        return 0;
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where getrusage would give the largest of all
    // children waited for. ru_maxrss is in kB, so 51200 gives 50. The exit status is not looked
    // at: a command that fails still yields its peak.
    if (wait4(pid, &status, 0, &usage) != pid) return 0;
    return double(usage.ru_maxrss) / 1024;
}

} // namespace corvask::bench
