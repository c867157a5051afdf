#pragma once

#include <QString>
#include <QStringList>

namespace corvask {

// The .gitignore patterns proposed for a path relative to the work tree, most specific first: the
// file itself, its extension ("*.md"), its folder. Each matches only the names it shows, whatever
// characters they hold; a path with a line break gets none.
QStringList ignorePatterns(const QString& path);

} // namespace corvask
