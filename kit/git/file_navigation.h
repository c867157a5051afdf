#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvask {

// Moving through an ordered list of file paths.
namespace FileNavigation {

// The path `step` places away from the current one, held at the ends of the list. Without a current
// path in the list, a backward step gives the last path and any other step the first. Nothing for an
// empty list.
std::optional<QString> path(const std::optional<QString>& current, int step, const QStringList& paths);

// The first path after the current one, wrapping around and ending with the current path itself, for
// which `isDone` is false; from the start of the list when there is no current path in it. Nothing when
// every path is done.
std::optional<QString> next(const std::optional<QString>& current, const QStringList& paths,
                            const std::function<bool(const QString&)>& isDone);

} // namespace FileNavigation

} // namespace corvask
