#pragma once

#include "support/temp_repo.h"

namespace corvask::testing {

// Commits the file on a new branch from HEAD and merges that branch back into the current one with
// a merge commit "merge <branch>".
inline void mergeSideCommit(TempRepo& repo, const QString& branch, const QString& file,
                            const QString& message) {
    const QString current = repo.git({QStringLiteral("branch"), QStringLiteral("--show-current")}).trimmed();
    repo.branch(branch);
    repo.checkout(branch);
    repo.commitFile(file, file.toUtf8() + '\n', message);
    repo.checkout(current);
    repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("--quiet"),
              QStringLiteral("-m"), QStringLiteral("merge ") + branch, branch});
}

} // namespace corvask::testing
