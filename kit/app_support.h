#pragma once

#include <QString>

namespace corvask {

// The program's data folder: the generic data location (normally ~/.local/share) + "/corvask".
namespace AppSupport {
// Computed on every call; not created here.
QString directory();
// Creates the folder and every missing folder above it, each readable by the user alone (0700); an
// existing folder is left as it is. Throws PlainError when a folder cannot be made.
void createFolder(const QString& path);
} // namespace AppSupport

} // namespace corvask
