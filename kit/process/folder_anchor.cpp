#include "kit/process/folder_anchor.h"

#include "kit/process/byte_text.h"

#include <QByteArray>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

FolderAnchor::FolderAnchor(const QString& folder) {
    // O_PATH opens no content: neither a FIFO's wait nor a slow device is met on the way.
    const int fd = ::open(ByteText::encode(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    descriptor = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
}

std::optional<QString> FolderAnchor::currentPath() const {
    if (!descriptor) return std::nullopt;
    struct stat status {};
    if (::fstat(*descriptor, &status) != 0 || status.st_nlink == 0) return std::nullopt;
    // The kernel keeps the descriptor's path up to date through renames.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(*descriptor);
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size()) return std::nullopt;
    target.resize(length);
    if (!target.startsWith('/') || target.endsWith(" (deleted)")) return std::nullopt;
    return ByteText::decode(target);
}

} // namespace corvask
