#pragma once

#include <QByteArray>
#include <QString>

namespace corvask::testing {

// What a user or an agent can put where a reader expects a regular file.
enum class FileKind { regular, fifo, directory, deviceLink, fifoLink };

// One row per kind for the current test's table, in an int column "kind".
void addFileKindRows();

// Makes `path` a thing of that kind (parent folders made); a regular file holds `content`. A link's
// target lies beside it, under the path with "-target" appended.
void makeFileKind(const QString& path, FileKind kind, const QByteArray& content = {});

} // namespace corvask::testing
