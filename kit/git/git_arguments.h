#pragma once

#include <QString>
#include <QStringList>

namespace corvask {
class Git;
}

// Pieces of git command lines that many commands share.
namespace corvask::GitArguments {

// Everything after it is a revision, ref or remote name, never an option, even one starting with "-".
inline QString endOfOptions() {
    return QStringLiteral("--end-of-options");
}

// The revision in a form no command reads as an option, for the commands that do not take
// --end-of-options (reset, cherry-pick, revert, bisect, the branch `worktree add` creates): as it is
// unless it starts with "-"; else the full name of the ref it names, or its commit's hash. In a range
// ("a..b", "a...b") only the first side needs it. Throws GitError when it names nothing.
QString revision(const Git& git, const QString& revision);

} // namespace corvask::GitArguments
