/*
 * Takes an exclusive flock on a file to find out whether another instance runs; only a lock held
 * elsewhere gives false.
 */
#include "app/platform/instance_lock.h"

#include "kit/app_support.h"
#include "kit/error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

InstanceLock::InstanceLock(QString path)
    : m_path(path.isEmpty() ? AppSupport::directory() + QStringLiteral("/instance.lock") : std::move(path)) {}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool InstanceLock::hold() {
    // A second open would conflict with this object's own lock and report it as another
    // instance's.
    if (m_fd >= 0) return true;
    try {
        AppSupport::createFolder(QFileInfo(m_path).path());
    } catch (const Error&) {
        return true;
    }
    // No link followed, no wait on a FIFO.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return !held;
    }
    // The descriptor stays open because closing it, as the destructor does, releases the lock.
    m_fd = fd;
    return true;
}

} // namespace corvask
