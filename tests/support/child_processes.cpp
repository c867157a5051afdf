#include "support/child_processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>

namespace corvask::testing {

QStringList childProcesses() {
    // Each process's own parent, not /proc/self/task/*/children: that list skips children while others
    // start or end during the read, so a child could vanish from one look to the next.
    QStringList children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& pid : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit()) continue;
        QFile file(processes.filePath(pid) + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid …": the name may hold spaces and parentheses.
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self) children << pid;
    }
    return children;
}

bool killRunningProcess(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const pid_t pid = file.readAll().trimmed().toInt();
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

} // namespace corvask::testing
