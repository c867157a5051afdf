#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace corvask {

// The files of `folder` (hidden ones included) whose extension, lower-cased, is in `extensions`, in the order
// of a file manager: by file name, numbers by value, letter case ignored, equal names kept in listing order.
// Empty when the folder cannot be listed.
QStringList schemeFiles(const QString& folder, const QSet<QString>& extensions);

} // namespace corvask
