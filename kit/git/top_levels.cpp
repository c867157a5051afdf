#include "kit/git/top_levels.h"

#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QFileInfo>
#include <QStringList>

namespace corvask {

TopLevels TopLevels::read(const QString& folder) {
    const QString output =
        Git(folder).run({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                         QStringLiteral("--show-toplevel"), QStringLiteral("--git-common-dir")});
    // A folder a line. A name with a line break in it is read again alone, and leaves the main
    // worktree to the list.
    QStringList lines = output.split(QLatin1Char('\n'));
    if (lines.size() == 3 && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() != 2 || lines.first().isEmpty())
        return {Repository::requireTopLevel(folder), std::nullopt};
    TopLevels found{lines.first(), std::nullopt};
    // git names the main worktree after the common folder's real path, less its "/.git".
    const QString common = QFileInfo(lines.last()).canonicalFilePath();
    const QString suffix = QStringLiteral("/.git");
    if (common.size() > suffix.size() && common.endsWith(suffix))
        found.mainWorktree = common.chopped(suffix.size());
    return found;
}

} // namespace corvask
