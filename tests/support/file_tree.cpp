/*
 * Resolves paths under one temporary folder and writes files there, stopping the test program when
 * a file cannot be opened.
 */
#include "support/file_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvask::testing {

FileTree::FileTree() : folder(QDir::tempPath() + QStringLiteral("/corvask-tree-XXXXXX")) {}

QString FileTree::path(const QString& relative) const {
    return relative.isEmpty() ? folder.path() : folder.filePath(relative);
}

QString FileTree::write(const QString& relative, const QByteArray& bytes) const {
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // Truncate makes a second write to the same path replace the earlier bytes.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(file));
    out.write(bytes);
    return file;
}

} // namespace corvask::testing
