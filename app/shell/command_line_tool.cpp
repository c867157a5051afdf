/*
 * Installs, inspects and removes the symbolic link that makes the program available as a terminal
 * command. The link's place comes from the PATH of the login shell, and its state is read from the
 * file system each time, never cached. Install and uninstall first use plain system calls with the
 * user's own rights; only a permission error sends them on to pkexec, and other errors are thrown
 * as a Failure with a text for the user. The object holds two paths that no method changes, so a
 * copy can do the work on another thread.
 */
#include "app/shell/command_line_tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

const QString systemLink = QStringLiteral("/usr/local/bin/corvask");

// Gives nothing for a missing path and for one that is not a link, which lets callers use it as a
// test as well. readlink writes no terminating zero, so the returned length alone marks the end of
// the target.
std::optional<QString> readLink(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (length < 0) return std::nullopt;
    target.truncate(length);
    return QFile::decodeName(target);
}

// lstat looks at the link itself, so a link whose target is gone still counts as existing.
bool existsWithoutFollowing(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isPlainFile(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISLNK(info.st_mode);
}

// Like `mkdir -p`; returns 0 or the errno of the step that failed.
int makeFolders(const QString& path) {
    // Works from the top down: with /home/a in place, /home/a/.local/bin first recurses to make
    // .local and then makes bin. The comparison with the parent stops the recursion at a path that
    // is its own parent.
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || QFileInfo(clean).isDir()) return 0;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) {
        if (const int error = makeFolders(parent)) return error;
    }
    if (::mkdir(QFile::encodeName(clean).constData(), 0755) == 0 || errno == EEXIST) return 0;
    return errno;
}

bool isPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

QString describe(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& what, int error) {
    throw CommandLineTool::Failure{what + QStringLiteral(": ") + describe(error) + QLatin1Char('.')};
}

} // namespace

CommandLineTool::CommandLineTool(const QString& script, const QString& link)
    : m_script(QDir::cleanPath(script)), m_link(QDir::cleanPath(link)) {}

CommandLineTool CommandLineTool::forThisProgram(const Environment& loginEnvironment) {
    return CommandLineTool(QCoreApplication::applicationFilePath(),
                           linkFor(loginEnvironment.value(QStringLiteral("PATH")), QDir::homePath()));
}

QString CommandLineTool::linkFor(const QString& path, const QString& home) {
    const QString userFolder = QDir::cleanPath(home + QStringLiteral("/.local/bin"));
    for (const QString& entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Cleaning both sides lets an entry with a trailing slash match: /home/a/.local/bin/
        // equals the folder for the home /home/a.
        if (QDir::cleanPath(entry) == userFolder) return userFolder + QStringLiteral("/corvask");
    }
    return systemLink;
}

QString CommandLineTool::linkFolder() const {
    return QFileInfo(m_link).path();
}

CommandLineTool::Status CommandLineTool::status() const {
    if (const std::optional<QString> target = readLink(m_link)) {
        // A relative target counts from the link's folder: ../lib/corvask in /usr/local/bin
        // becomes /usr/local/lib/corvask. An absolute target passes through filePath unchanged.
        const QString resolved = QDir::cleanPath(QDir(linkFolder()).filePath(*target));
        if (resolved == m_script) return {Status::installed, {}};
        return {Status::linkedElsewhere, resolved};
    }
    return {existsWithoutFollowing(m_link) ? Status::occupied : Status::notInstalled, {}};
}

void CommandLineTool::install() const {
    const QString folder = linkFolder();
    int error = makeFolders(folder);
    QString step = QStringLiteral("Could not create %1").arg(folder);
    // Only a link is unlinked here. A plain file stays, and the symlink call below then fails on
    // it with EEXIST, which is no permission error and so is reported.
    if (!error && readLink(m_link) && ::unlink(QFile::encodeName(m_link).constData()) != 0) {
        error = errno;
        step = QStringLiteral("Could not replace %1").arg(m_link);
    }
    if (!error &&
        ::symlink(QFile::encodeName(m_script).constData(), QFile::encodeName(m_link).constData()) != 0) {
        error = errno;
        step = QStringLiteral("Could not create %1").arg(m_link);
    }
    if (!error) return;
    if (!isPermissionError(error)) fail(step, error);

    if (!QFileInfo(folder).isDir()) {
        runAsAdministrator(
            {QStringLiteral("/bin/mkdir"), QStringLiteral("-p"), QStringLiteral("--"), folder});
        // Still missing: the prompt was dismissed, so nothing more is asked.
        if (!QFileInfo(folder).isDir()) return;
    }
    // ln -f would replace a file that corvask did not put there.
    if (isPlainFile(m_link)) fail(QStringLiteral("Could not create %1").arg(m_link), EEXIST);
    // With -n, ln replaces a link that points to a folder instead of making the new link inside
    // that folder.
    runAsAdministrator(
        {QStringLiteral("/bin/ln"), QStringLiteral("-sfn"), QStringLiteral("--"), m_script, m_link});
}

void CommandLineTool::uninstall() const {
    // Reads the link afresh, so one that has been pointed elsewhere since the last look is left
    // alone.
    if (status().kind != Status::installed) {
        throw Failure{
            QStringLiteral("%1 is not a link to this copy of corvask, so it was left as it is.").arg(m_link)};
    }
    if (::unlink(QFile::encodeName(m_link).constData()) == 0) return;
    const int error = errno;
    if (!isPermissionError(error)) fail(QStringLiteral("Could not remove %1").arg(m_link), error);
    runAsAdministrator({QStringLiteral("/bin/rm"), QStringLiteral("-f"), QStringLiteral("--"), m_link});
}

void CommandLineTool::runAsAdministrator(const QStringList& arguments) {
    const QString fallback = QStringLiteral("The system did not make the change.");
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) throw AdministratorError{{fallback}};

    QProcess process;
    process.setProgram(pkexec);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // A prompt left open gives up after a while, so nothing waits on it forever.
    constexpr int promptLimitMs = 5 * 60 * 1000;
    if (!process.waitForStarted(promptLimitMs) || !process.waitForFinished(promptLimitMs) ||
        process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        throw AdministratorError{{fallback}};
    }
    if (process.exitCode() == 0 || process.exitCode() == 126) return;
    const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    throw AdministratorError{{message.isEmpty() ? fallback : message}};
}

} // namespace corvask
