#pragma once

#include <QStringView>

namespace corvask {

// The last component of a slash-separated path.
QStringView lastPathComponent(QStringView path);

// The text after the last dot of the path's last component; empty when it has none, and for a name
// whose only dot starts it (".bashrc").
QStringView pathExtension(QStringView path);

} // namespace corvask
