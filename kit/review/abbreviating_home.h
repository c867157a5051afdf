#pragma once

#include <QString>

namespace corvask {

// The path with a leading home folder shown as "~": only the whole folder counts, so with the home
// /home/al the path /home/alice/x stays as it is. An empty home changes nothing.
QString abbreviatingHome(const QString& path, const QString& home);

} // namespace corvask
