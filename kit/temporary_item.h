#pragma once

#include <QString>

namespace corvask {

// Removes a file, a symbolic link (not what it points to) or a folder with everything in it. A failure is
// ignored: this never throws.
void removeTemporaryItem(const QString& path) noexcept;

} // namespace corvask
