/*
 * Reads files through a descriptor that is opened first and checked afterwards, so the type and
 * size belong to the very file that is read. read() and inspect() share the non-blocking open and
 * the bounded read loop, and readWhole() builds on read(). inspect() falls back to the attributes
 * of the path when the open fails, which is also how it comes to see symbolic links.
 */
#include "kit/git/bounded_file.h"

#include "kit/process/byte_text.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

// Closes the descriptor on every way out of a function. Copies are forbidden because two owners
// would close the same number twice; a negative fd stands for a failed open and is left alone.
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

// Non-blocking, so that opening a FIFO that replaced the file does not wait for a writer.
int openForReading(const QByteArray& name, bool followLinks) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link; links in the
    // folders above are still followed.
    return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
}

// Up to maxBytes, reading on to the end rather than trusting the size: the file may have changed
// since, and short reads are allowed on some file systems.
std::optional<QByteArray> readOpened(int fd, qint64 knownSize, qint64 maxBytes) {
    QByteArray bytes;
    // One byte more than the known size leaves room for the read that finds the end: a file of 100
    // bytes gets a buffer of 101, and the second read returns 0 without any growth.
    bytes.resize(qsizetype(std::min<qint64>(maxBytes, std::max<qint64>(knownSize, 0) + 1)));
    qsizetype filled = 0;
    while (filled < maxBytes) {
        // A full buffer must grow before the next read, as a read of length 0 returns 0 and would
        // look like the end. From 101 bytes it grows to 101 * 2 + 4096 = 4298, or to maxBytes if
        // that is less.
        if (filled == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(maxBytes, qint64(filled) * 2 + 4096)));
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            // A signal interrupted the read before any data came, so it is tried again. Other
            // errors drop what was read so far.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

BoundedFile::Entry::Kind kindOf(mode_t mode) {
    using Kind = BoundedFile::Entry::Kind;
    if (S_ISREG(mode)) return Kind::regularFile;
    if (S_ISDIR(mode)) return Kind::directory;
    if (S_ISLNK(mode)) return Kind::symbolicLink;
    return Kind::other;
}

} // namespace

std::optional<QByteArray> BoundedFile::read(const QString& path, qint64 maxBytes, bool followLinks) {
    const Descriptor file(openForReading(ByteText::encode(path), followLinks));
    if (file.fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return readOpened(file.fd, status.st_size, maxBytes);
}

std::optional<QByteArray> BoundedFile::readWhole(const QString& path, qint64 maxBytes) {
    // Asks for one byte too many to tell a full file from a larger one: with a limit of 10, 10
    // bytes are returned and 11 mean too large.
    std::optional<QByteArray> bytes = read(path, maxBytes + 1, true);
    if (bytes && bytes->size() > maxBytes) return std::nullopt;
    return bytes;
}

BoundedFile::Entry BoundedFile::inspect(const QString& path, qint64 readLimit) {
    const QByteArray name = ByteText::encode(path);
    Entry entry;
    struct stat status {};
    const Descriptor file(openForReading(name, false));
    // A link, or a path that cannot be opened: its attributes alone.
    if (file.fd < 0) {
        // lstat needs no read permission on the file itself, so an unreadable file still gets its
        // kind and size.
        if (::lstat(name.constData(), &status) != 0) return entry;
        entry.kind = kindOf(status.st_mode);
        entry.size = status.st_size;
        if (entry.kind == Entry::Kind::symbolicLink) {
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
            // readlink writes no terminating zero, so its result is the length. On failure the
            // target stays absent.
            if (length >= 0) entry.bytes = target.left(length);
        }
        return entry;
    }
    if (::fstat(file.fd, &status) != 0) return entry;
    entry.kind = kindOf(status.st_mode);
    // Taken before the read, so bytes can be longer than size when the file grows in between.
    entry.size = status.st_size;
    if (entry.kind == Entry::Kind::regularFile && entry.size <= readLimit)
        entry.bytes = readOpened(file.fd, entry.size, readLimit + 1);
    return entry;
}

} // namespace corvask
