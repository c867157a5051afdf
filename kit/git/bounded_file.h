#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// Reads of files that other programs write: a FIFO, a device or a huge file must neither hang the
// read nor fill memory.
namespace BoundedFile {

// At most maxBytes from the start of a regular file; absent when the path is no regular file (a
// symbolic link counts as none unless followLinks) or cannot be read.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, bool followLinks);

} // namespace BoundedFile

} // namespace corvask
