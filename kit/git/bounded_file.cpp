#include "kit/git/bounded_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};
} // namespace

std::optional<QByteArray> BoundedFile::read(const QString& path, qint64 maxBytes, bool followLinks) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO that replaced the file does not wait for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const Descriptor file(::open(name.constData(), flags));
    if (file.fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;

    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(maxBytes, std::max<qint64>(status.st_size, 0) + 1)));
    qsizetype filled = 0;
    while (filled < maxBytes) {
        if (filled == bytes.size()) bytes.resize(qsizetype(std::min<qint64>(maxBytes, qint64(filled) * 2 + 4096)));
        const ssize_t count = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace corvask
