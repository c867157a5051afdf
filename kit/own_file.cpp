/*
 * Reads, empties and replaces files by path, allowing for a link, folder or FIFO being found where
 * a regular file belongs. What cannot be used is renamed by setAside() rather than overwritten,
 * and read() and write() hand the new name to the caller. Saving goes through a temporary file
 * that is renamed over the real one, so the old content stays until the new is complete. Failed
 * saves are thrown as PlainError with the text built by failureText().
 */
#include "kit/own_file.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/git/bounded_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

PlainError saveFailure(const QString& path, const QString& cause) {
    return PlainError(OwnFile::failureText(path, cause));
}

// Uses lstat, so a link that points to nothing still counts as taken.
bool exists(const QByteArray& name) {
    struct stat status {};
    return ::lstat(name.constData(), &status) == 0;
}

const char* kindText(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    return "not a regular file";
}

// Why what is at the path (found by lstat as `entry`) could not be read whole.
QString unreadableReason(const QByteArray& name, const struct stat& entry, qint64 limit) {
    struct stat target {};
    const bool link = S_ISLNK(entry.st_mode);
    if (link && ::stat(name.constData(), &target) != 0) return QStringLiteral("a symbolic link to nothing");
    // For a link, the type and size that matter are those of its target; its own are used for
    // anything else.
    const struct stat& file = link ? target : entry;
    if (!S_ISREG(file.st_mode))
        return link ? QStringLiteral("a symbolic link to ") + QString::fromUtf8(kindText(file.st_mode))
                    : QString::fromUtf8(kindText(file.st_mode));
    if (file.st_size > limit) return QStringLiteral("larger than %1 bytes").arg(limit);
    return QStringLiteral("could not be read");
}

// One write() may take fewer bytes than asked, so it goes on from what was written, and a call
// interrupted by a signal is repeated. On false, errno still holds the cause.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += count;
    }
    return true;
}

} // namespace

// Gives names such as x.unreadable-20250314T092653Z, with -2, -3 and so on when that one is taken.
// The free name is looked for first because rename() would replace an existing file.
QString OwnFile::setAside(const QString& path, const QString& reason) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; exists(QFile::encodeName(target)); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // rename() moves a link or a FIFO as itself and never opens it.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        // Taken at once, before another call can change errno.
        const QString cause = systemText(errno);
        qWarning().noquote() << QStringLiteral("corvask: could not use %1 (%2), nor move it aside: %3")
                                    .arg(path, reason, cause);
        throw PlainError(QStringLiteral("%1 (%2) could not be moved aside: %3").arg(path, reason, cause));
    }
    qWarning().noquote()
        << QStringLiteral("corvask: could not use %1 (%2); moved it to %3").arg(path, reason, target);
    return target;
}

// Has three outcomes: the bytes, an empty Reading when there is no file, or no bytes but the name
// the file was moved to. An exception from setAside() passes through to the caller.
OwnFile::Reading OwnFile::read(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    for (int look = 0;; ++look) {
        struct stat before {};
        if (::lstat(name.constData(), &before) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
        if (std::optional<QByteArray> bytes = BoundedFile::readWhole(path, limit))
            return {std::move(bytes), {}};
        const QString reason = unreadableReason(name, before, limit);
        // Another reader may have moved it meanwhile and saved a new file there: that one is read.
        struct stat now {};
        if (::lstat(name.constData(), &now) != 0 && errno == ENOENT) return {};
        // Device and inode together identify a file, so a difference means that another one is now
        // at the path. Looks 0 to 2 may start over; the fourth moves aside what it finds, so the
        // loop ends.
        if ((now.st_dev != before.st_dev || now.st_ino != before.st_ino) && look < 3) continue;
        return {std::nullopt, setAside(path, reason)};
    }
}

void OwnFile::empty(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    try {
        // Moving the odd entry away frees the name, and the open below can then create a regular
        // file. A missing file is no error either, as O_CREAT makes it.
        if (::lstat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            setAside(path, QString::fromUtf8(kindText(status.st_mode)));
    } catch (const Error& error) {
        throw saveFailure(path, error.errorDescription());
    }
    // Should something else appear meanwhile: no link followed, no wait for a FIFO's reader.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) throw saveFailure(path, systemText(errno));
    // Asks about the descriptor, not the path, so the answer holds for the very file opened.
    // Truncation waits for it, which is why open() is not given O_TRUNC.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // The mode passed to open() applies to a newly created file; an existing one gets 0600 here.
    const bool emptied = regular && ::ftruncate(fd, 0) == 0 && ::fchmod(fd, 0600) == 0;
    // Kept before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    if (!regular) throw saveFailure(path, QStringLiteral("not a regular file"));
    if (!emptied) throw saveFailure(path, systemText(error));
}

// Two stamps can be compared to see whether the file was changed or replaced. The time is one
// count of nanoseconds: 1 s and 5 ns give 1000000005. A link is stamped as itself, and a failed
// lstat gives nothing.
std::optional<OwnFile::Stamp> OwnFile::stamp(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return Stamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                 qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QString OwnFile::failureText(const QString& path, const QString& cause) {
    return QStringLiteral(
               "Could not save %1: %2. Make the file and its folder writable for you and free some "
               "disk space; the next change saves it again.")
        .arg(path, cause);
}

// Returns the name under which something other than a regular file was set aside, or nothing in
// the usual case. The target is not written to directly: checks come first, then the temporary
// file, then the rename.
std::optional<QString> OwnFile::write(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    try {
        // Comes before the lstat below, where ENOENT then simply means a first save.
        AppSupport::createFolder(info.path());
    } catch (const Error& error) {
        throw saveFailure(path, error.errorDescription());
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    std::optional<QString> copy;
    // A read-only file is the user's choice: kept, and the save fails. Root passes access() on any
    // file, so the mode bits count too.
    if (::lstat(name.constData(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            try {
                copy = setAside(path, QString::fromUtf8(kindText(status.st_mode)));
            } catch (const Error& error) {
                throw saveFailure(path, error.errorDescription());
            }
        } else if ((status.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0) {
            throw saveFailure(path, QStringLiteral("the file is read-only"));
        }
    } else if (errno != ENOENT) {
        throw saveFailure(path, systemText(errno));
    }

    // Sits in the same folder, because rename() cannot cross file systems. For a/x the pattern is
    // a/.x.XXXXXX; mkostemp() writes the chosen name into this buffer, which the later calls use.
    QByteArray temporary =
        QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw saveFailure(path, systemText(errno));
    // Flushed to disk before the rename, so that after a crash the real name does not stand for
    // content that was never stored.
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    const int writeError = errno;
    // close() runs in either case and can itself report a failed write. Its errno counts when the
    // earlier steps succeeded, otherwise the one saved before it.
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        throw saveFailure(path, systemText(error));
    }
    // Replaces the old file in one step: a reader opening the path gets the old content or the
    // new, not a mixture. On failure the temporary file is removed and the old one stays.
    if (::rename(temporary.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw saveFailure(path, systemText(error));
    }
    return copy;
}

} // namespace corvask
