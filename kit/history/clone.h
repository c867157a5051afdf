#pragma once

#include "kit/git/repository.h"

#include <QString>
#include <optional>

// Cloning, which happens before there is a repository.
namespace corvask::Clone {

// The folder a clone of the URL is proposed to go into: the URL's last part without ".git";
// absent when nothing usable is left. Pure.
std::optional<QString> folderName(const QString& url);

// Clones the URL into the destination folder, creating its missing parent folders first.
// Throws PlainError when a parent folder cannot be made (git is not run then), GitError when the
// clone fails.
Repository clone(const QString& url, const QString& destination);

} // namespace corvask::Clone
