#include "kit/sessions/status_file_tail.h"

#include "kit/error.h"
#include "kit/own_file.h"

#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

// The lines of `bytes` (whole lines, each ending in a line feed) that are short enough to be reports.
QByteArray shortLines(QByteArrayView bytes) {
    QByteArray out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end - start <= StatusFileTail::longestLine) out.append(bytes.sliced(start, end + 1 - start));
        start = end + 1;
    }
    return out;
}

} // namespace

void StatusFileTail::prepare(const QString& path) {
    try {
        OwnFile::empty(path);
    } catch (const Error& error) {
        // The agent then runs without status reports; its state follows the output.
        qWarning().noquote() << QStringLiteral("corvask: ") + error.errorDescription();
    }
}

void StatusFileTail::restart() {
    offset = 0;
    skipping = false;
}

QByteArray StatusFileTail::next(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    const qint64 size = info.st_size;
    if (size < offset) restart(); // emptied by someone: read it afresh
    if (size - offset > mostPerLook) {
        // A flood: only its last part can hold the latest reports; what is cut into is no line.
        offset = size - mostPerLook;
        skipping = true;
    }
    QByteArray chunk(std::min(size - offset, mostPerLook), Qt::Uninitialized);
    ssize_t got;
    do
        got = ::pread(fd, chunk.data(), static_cast<size_t>(chunk.size()), offset);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) return {};
    chunk.truncate(got);

    qsizetype start = 0;
    if (skipping) {
        const qsizetype end = chunk.indexOf('\n');
        if (end < 0) {
            offset += got;
            return {};
        }
        start = end + 1;
        skipping = false;
    }
    const qsizetype lastEnd = chunk.lastIndexOf('\n') + 1;
    const QByteArray lines =
        lastEnd > start ? shortLines(QByteArrayView(chunk).sliced(start, lastEnd - start)) : QByteArray();
    const qsizetype consumed = std::max(lastEnd, start);
    if (got - consumed > longestLine) {
        skipping = true; // the line being written is already too long
        offset += got;
    } else {
        offset += consumed;
    }
    return lines;
}

} // namespace corvask
