#include "kit/own_file_lock.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/own_file.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

PlainError lockFailure(const QString& path, const QString& cause) {
    return PlainError(OwnFile::failureText(path, cause));
}

// The lock file, opened without following a link or waiting on a FIFO; whatever else is there is set
// aside once.
int openLockFile(const QString& path, const QString& lockPath) {
    const QByteArray name = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd >= 0) {
            struct stat status {};
            if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
            ::close(fd);
        } else if (errno != ELOOP && errno != EISDIR && errno != ENXIO) {
            throw lockFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (attempt > 0) break;
        try {
            OwnFile::setAside(lockPath, QStringLiteral("not a regular file"));
        } catch (const Error& failure) {
            throw lockFailure(path, failure.errorDescription());
        }
    }
    throw lockFailure(path, QStringLiteral("its lock file is not a regular file"));
}

} // namespace

OwnFileLock::OwnFileLock(const QString& path, std::chrono::milliseconds patience) {
    try {
        AppSupport::createFolder(QFileInfo(path).path());
    } catch (const Error& error) {
        throw lockFailure(path, error.errorDescription());
    }
    fd = openLockFile(path, path + QStringLiteral(".flock"));
    // Polled rather than blocked on: a stopped instance that holds it must not hold this thread.
    constexpr std::chrono::milliseconds step(20);
    for (std::chrono::milliseconds waited(0);; waited += step) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= patience) {
            errno = EWOULDBLOCK;
            break;
        }
        QThread::msleep(step.count());
    }
    const int error = errno;
    ::close(fd);
    fd = -1;
    throw lockFailure(path, error == EWOULDBLOCK
                                ? QStringLiteral("another corvask has held it for a long time")
                                : QString::fromLocal8Bit(std::strerror(error)));
}

OwnFileLock::~OwnFileLock() {
    // Closing the last descriptor of the open file lets go of the lock.
    if (fd >= 0) ::close(fd);
}

} // namespace corvask
