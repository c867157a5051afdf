#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace corvask {

class Alerts;
class FolderChooser;

// How a chosen folder becomes the root of the repository window that shows it. Roots are
// standardized paths (QDir::cleanPath); a repository always opens as its main worktree.
namespace RepositoryOpening {

// The standardized root of the main worktree of the repository whose working tree has this top
// folder; the top folder itself when git cannot list the worktrees or names no main one. Blocks
// while git runs.
QString mainWorktreeRoot(const QString& topLevel);

// The same, off the main thread.
QCoro::Task<QString> mainWorktreeRootAsync(QString topLevel);
// Repository::topLevel off the main thread.
QCoro::Task<std::optional<QString>> topLevelAsync(QString folder);

// Where a folder's working tree starts, or why git names none.
struct Location {
    std::optional<QString> topLevel;
    // The standardized root of its main worktree, where the same git run told it.
    std::optional<QString> root;
    bool gitRuns = true;
    bool outsideGit = false; // else `reason` holds git's words
    QString reason;
};
// The location of the folder, read off the main thread.
QCoro::Task<Location> locate(QString folder);
// The root of the repository found at a location with a top folder: the one read with it, else
// mainWorktreeRoot off the main thread.
QCoro::Task<QString> rootOf(Location location);
// The alert that says why the folder opens nothing: outside git, git's reason (with the command that
// would trust a repository another user owns; nothing is trusted here), or git missing.
QCoro::Task<> sayWhyNothingOpens(Location location, QString folder, Alerts* alerts);

// A row of the recent list: the stored root opens as it is, after git has been asked whether it
// still opens; a root git now refuses says why and stays in the list, a folder that is gone leaves it.
QCoro::Task<> openRecent(QString root, Alerts* alerts);

// Open Repository: the folder panel, then the root of the chosen folder's repository (its
// worktree is not selected). Alerts for a folder git opens no repository in and for git missing;
// absent then.
QCoro::Task<std::optional<QString>> chooseRepository(FolderChooser* chooser, Alerts* alerts);

// New Repository: the folder panel (folders may be made there), then a new repository in the
// chosen folder, or the enclosing repository when there is one already.
QCoro::Task<std::optional<QString>> chooseNewRepository(FolderChooser* chooser, Alerts* alerts);

// Git cannot run: offers the package manager's installer.
QCoro::Task<> showGitMissingAlert(Alerts* alerts);

} // namespace RepositoryOpening

} // namespace corvask
