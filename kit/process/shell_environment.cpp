/*
 * Obtains the environment the user's login shell sets up, by running that shell once and reading
 * what env prints after a marker. The first current() call without a fixed environment does the
 * capture and blocks for it; later calls copy the stored result. A fixed environment takes
 * precedence over the capture whenever it is set. A failed start, a timeout or a missing marker
 * leads back to this process's own environment.
 */
#include "kit/process/shell_environment.h"

#include "kit/process/child_process.h"

#include <QSet>

#include <atomic>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace corvask::ShellEnvironment {

namespace {

std::once_flag captureOnce;
// Guards the fixed and the captured environment; it is not held while the shell runs.
std::mutex lock;
std::optional<Environment> fixedEnvironment;
Environment captured;
std::atomic<bool> capturedYet{false};

} // namespace

QString shell() {
    const QByteArray fromEnvironment = qgetenv("SHELL");
    if (!fromEnvironment.isEmpty()) return QString::fromUtf8(fromEnvironment);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QString::fromUtf8(entry->pw_shell);
    return QStringLiteral("/bin/sh");
}

Environment parse(const QString& output, const QString& markerText, const Environment& base) {
    static const QSet<QString> ignored{QStringLiteral("PWD"), QStringLiteral("OLDPWD"),
                                       QStringLiteral("SHLVL"), QStringLiteral("_")};
    // Start-up files may print text of their own first, so reading begins after the marker.
    const qsizetype at = output.indexOf(markerText);
    if (at < 0) return base;
    // Shell values override the base, and variables that only the base has remain.
    Environment result = base;
    const QStringList pieces = output.mid(at + markerText.size()).split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        const QString name = piece.left(equals);
        if (ignored.contains(name)) continue;
        result.insert(name, piece.mid(equals + 1));
    }
    return result;
}

Environment capture(const QString& shellPath, int timeoutMs) {
    const Environment base = ProcessEnvironment::current();
    ChildProcessRequest request;
    request.program = shellPath;
    // Login and interactive mode make the shell read its start-up files. NUL-separated output
    // keeps values with line breaks whole. The printed text has to equal the marker that parse()
    // is given.
    request.arguments = {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"),
                         QStringLiteral("printf '__CORVASK_ENV__'; /usr/bin/env -0")};
    request.readStandardError = false;
    request.timeoutMs = timeoutMs;
    try {
        const ChildProcessResult result = ChildProcess::run(request);
        if (result.timedOut) return base;
        return parse(QString::fromUtf8(result.standardOutput), QString::fromUtf8(marker), base);
    } catch (const LaunchError&) {
        return base;
    }
}

Environment capture() {
    return capture(shell(), captureLimitMs);
}

Environment current() {
    {
        const std::lock_guard hold(lock);
        if (fixedEnvironment) return *fixedEnvironment;
    }
    // Concurrent first callers wait here for the one capture. As the lock is free meanwhile,
    // isReady() and useFixed() do not wait for the shell.
    std::call_once(captureOnce, [] {
        Environment environment = capture();
        const std::lock_guard hold(lock);
        captured = std::move(environment);
        capturedYet = true;
    });
    const std::lock_guard hold(lock);
    // Checked again, since a fixed environment may have been set during the capture.
    return fixedEnvironment ? *fixedEnvironment : captured;
}

bool isReady() {
    const std::lock_guard hold(lock);
    return capturedYet || fixedEnvironment;
}

void useFixed(std::optional<Environment> environment) {
    const std::lock_guard hold(lock);
    fixedEnvironment = std::move(environment);
}

} // namespace corvask::ShellEnvironment
