#pragma once

#include "kit/git/git.h"

#include <QString>

namespace corvask {

// One worktree of a repository; every git operation of the program is a member of this value.
// Members are declared here by subject and defined in repository_<subject>.cpp files.
class Repository {
public:
    explicit Repository(const QString& folder) : git(folder) {}

    Git git;
    bool ignoresWhitespace = false;

    const QString& directory() const { return git.directory(); }

    // --- creation ---
    // Creates the folder (and its parents) and runs `git init --quiet` in it.
    static Repository create(const QString& folder);
};

} // namespace corvask
