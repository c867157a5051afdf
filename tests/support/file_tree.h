#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace corvask::testing {

// A temporary folder to lay out small file trees in; removed with the object.
class FileTree {
  public:
    FileTree();

    // The absolute path of `relative` inside the tree (the tree's own folder for an empty text).
    QString path(const QString& relative = QString()) const;
    // Writes `bytes` to `relative`, making folders as needed; returns the absolute path.
    QString write(const QString& relative, const QByteArray& bytes) const;

  private:
    QTemporaryDir folder;
};

} // namespace corvask::testing
