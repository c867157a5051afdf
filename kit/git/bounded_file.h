#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// Reads of files that a user, an agent or another program can write or replace: every file is opened
// without blocking and read only when it is a regular file, so a FIFO, a device or a huge file must
// neither hang the read nor fill memory.
namespace BoundedFile {

// At most maxBytes from the start of a regular file; absent when the path is no regular file (a
// symbolic link counts as none unless followLinks) or cannot be read.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, bool followLinks);

// The whole of a regular file, symbolic links followed; absent when the path is no regular file, cannot
// be read or holds more than maxBytes.
std::optional<QByteArray> readWhole(const QString& path, qint64 maxBytes);

// What one look at a path found, a final symbolic link not followed.
struct Entry {
    enum class Kind { unknown, directory, symbolicLink, regularFile, other };
    Kind kind = Kind::unknown; // unknown: not even the attributes could be read
    qint64 size = 0;           // a symbolic link's own size
    // A link's target, or the bytes of a regular file no larger than the read limit: at most one
    // byte more than the limit, so that a file that grew meanwhile shows as too large. Absent when
    // not read or unreadable.
    std::optional<QByteArray> bytes;
};

// The common case, a readable regular file, costs one open, one status and the reads.
Entry inspect(const QString& path, qint64 readLimit);

} // namespace BoundedFile

} // namespace corvask
