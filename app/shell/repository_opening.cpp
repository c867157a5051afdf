/*
 * Finds the repository behind a folder, or creates one, and tells the user why a folder cannot be
 * opened. The coroutines send their blocking git work to the git pool, get results and git's
 * refusals back as values, and then show alerts. Location carries a lookup between them: an empty
 * topLevel means it failed, and gitRuns, outsideGit and reason then pick the alert in
 * sayWhyNothingOpens(). The two choosers return a root, or nothing after a cancel or a failure
 * already explained, while openRecent() opens the window itself.
 */
#include "app/shell/repository_opening.h"

#include "app/model/git_pool.h"
#include "app/model/window_opener.h"
#include "app/platform/folder_chooser.h"
#include "app/platform/git_installer.h"
#include "app/ui/alerts.h"
#include "kit/git/folder_refusal.h"
#include "kit/git/git_installation.h"
#include "kit/git/repository.h"
#include "kit/git/top_levels.h"

#include <QDir>
#include <QFileInfo>

namespace corvask::RepositoryOpening {

namespace {

// What creating a repository brings back from the pool: root on success, otherwise the text for
// the alert in failure.
struct Creation {
    std::optional<QString> root;
    QString failure;
};

Creation createRepository(const QString& folder) {
    try {
        Repository::create(folder);
        // The chosen folder itself becomes the root, so no second lookup is needed.
        return {QDir::cleanPath(folder), {}};
    } catch (const Error& error) {
        return {std::nullopt, error.errorDescription()};
    }
}

Location located(const QString& folder) {
    Location location;
    try {
        const TopLevels found = TopLevels::read(folder);
        location.topLevel = found.topLevel;
        // Stays empty when the read names no main worktree; rootOf() then finds it with another
        // git call.
        if (found.mainWorktree) location.root = QDir::cleanPath(*found.mainWorktree);
    } catch (const std::exception& error) {
        // Whether git is installed is checked only after a failure, so a folder that opens does
        // not pay for it.
        location.gitRuns = GitInstallation::isInstalled();
        location.outsideGit = FolderRefusal::isOutsideGit(error);
        location.reason = FolderRefusal::reason(error);
    }
    return location;
}

} // namespace

// Picks the main entry from the repository's worktree list: for a linked worktree at
// "/src/app-fix" that belongs to "/src/app", the result is "/src/app". A list without a main entry
// also ends in the cleaned topLevel. This blocks on git; mainWorktreeRootAsync() is the form for
// coroutines.
QString mainWorktreeRoot(const QString& topLevel) {
    try {
        Repository repository(topLevel);
        repository.ignoresWhitespace = false;
        for (const Worktree& worktree : repository.worktrees())
            if (worktree.isMain) return QDir::cleanPath(worktree.path);
    } catch (const Error&) {
        // A list git cannot give leaves the top folder as the root.
    }
    return QDir::cleanPath(topLevel);
}

// GCC 12 destroys a temporary of a co_await's full expression twice when the coroutine suspends
// there, so every awaited call or task is made in a statement of its own.
QCoro::Task<QString> mainWorktreeRootAsync(QString topLevel) {
    // The lambda takes its own copy of the path, as it runs on the pool while this coroutine is
    // suspended.
    auto read = onGitPool([topLevel] { return mainWorktreeRoot(topLevel); });
    const QString root = co_await read;
    co_return root;
}

QCoro::Task<std::optional<QString>> topLevelAsync(QString folder) {
    auto read = onGitPool([folder] { return Repository::topLevel(folder); });
    const std::optional<QString> topLevel = co_await read;
    co_return topLevel;
}

QCoro::Task<Location> locate(QString folder) {
    auto read = onGitPool([folder] { return located(folder); });
    const Location location = co_await read;
    co_return location;
}

// Needs a location that was found: topLevel is dereferenced without a check when root is empty, so
// callers test it first.
QCoro::Task<QString> rootOf(Location location) {
    if (location.root) co_return *location.root;
    QCoro::Task<QString> resolve = mainWorktreeRootAsync(*location.topLevel);
    const QString root = co_await std::move(resolve);
    co_return root;
}

// The location and the folder come by value, because the coroutine still uses them after the
// caller may have moved on.
QCoro::Task<> sayWhyNothingOpens(Location location, QString folder, Alerts* alerts) {
    // Asked first, because a missing git makes the lookup fail as well, and neither of the other
    // texts would then help.
    if (!location.gitRuns) {
        QCoro::Task<> alerting = showGitMissingAlert(alerts);
        co_await alerting;
    } else if (location.outsideGit) {
        QCoro::Task<> informing =
            alerts->informOpen(QString::fromUtf8("Not a Git repository"),
                               folder + QString::fromUtf8(" is not inside a Git working tree."));
        co_await informing;
    } else {
        QCoro::Task<> informing = alerts->informOpen(QString::fromUtf8("Git cannot open this folder"),
                                                     folder + QString::fromUtf8("\n\n") + location.reason);
        co_await informing;
    }
}

QCoro::Task<> openRecent(QString root, Alerts* alerts) {
    auto read = onGitPool([root] {
        // A folder that is gone is the opener's to take out of the list.
        return QFileInfo::exists(root) ? std::optional<Location>(located(root)) : std::nullopt;
    });
    const std::optional<Location> location = co_await read;
    // No location at all means the folder is gone, and that case goes on to the opener like a good
    // one. Only a folder that exists but gave no topLevel is explained and stops here. The lookup
    // serves as a check: the opener gets the root as it was passed in, not location.root.
    if (location && !location->topLevel) {
        QCoro::Task<> saying = sayWhyNothingOpens(*location, root, alerts);
        co_await saying;
        co_return;
    }
    WindowOpener::shared().openRepositoryWindow(root);
}

QCoro::Task<std::optional<QString>> chooseRepository(FolderChooser* chooser, Alerts* alerts) {
    FolderChooser::Request request{QString::fromUtf8("Choose a Git repository"), QString::fromUtf8("Open"),
                                   false};
    QCoro::Task<std::optional<QString>> choosing = chooser->chooseFolder(request);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen) co_return std::nullopt;
    QCoro::Task<Location> looking = locate(*chosen);
    const Location location = co_await std::move(looking);
    if (!location.topLevel) {
        QCoro::Task<> saying = sayWhyNothingOpens(location, *chosen, alerts);
        co_await saying;
        co_return std::nullopt;
    }
    // The user may have picked a subfolder or a linked worktree; the caller gets the root of the
    // main worktree.
    QCoro::Task<QString> resolve = rootOf(location);
    const QString root = co_await std::move(resolve);
    co_return root;
}

QCoro::Task<std::optional<QString>> chooseNewRepository(FolderChooser* chooser, Alerts* alerts) {
    FolderChooser::Request request{
        QString::fromUtf8(
            "Choose or create a folder for the new repository. Files already in it stay, untracked."),
        QString::fromUtf8("Create"), true};
    QCoro::Task<std::optional<QString>> choosing = chooser->chooseFolder(request);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen) co_return std::nullopt;
    // Looked up before anything is created, so that no repository is made inside another one.
    // Picking "/src/app/docs" within "/src/app" tells the user so and returns the root of the
    // existing repository.
    QCoro::Task<std::optional<QString>> lookUp = topLevelAsync(*chosen);
    const std::optional<QString> topLevel = co_await std::move(lookUp);
    if (topLevel) {
        QCoro::Task<> informing =
            alerts->informOpen(QString::fromUtf8("Already a Git repository"),
                               *chosen + QString::fromUtf8(" is inside the repository at ") + *topLevel +
                                   QString::fromUtf8(". corvask opens it instead."));
        co_await informing;
        QCoro::Task<QString> resolve = mainWorktreeRootAsync(*topLevel);
        const QString root = co_await std::move(resolve);
        co_return root;
    }
    const QString folder = *chosen;
    auto create = onGitPool([folder] { return createRepository(folder); });
    const Creation created = co_await create;
    if (!created.root) {
        QCoro::Task<> informing =
            alerts->informOpen(QString::fromUtf8("The repository could not be created"), created.failure);
        co_await informing;
    }
    // Empty after a failed creation, so the caller sees the same result as after a cancel.
    co_return created.root;
}

QCoro::Task<> showGitMissingAlert(Alerts* alerts) {
    QCoro::Task<int> asking =
        alerts->askOpen(QString::fromUtf8("Git is not installed"),
                        QString::fromUtf8("corvask needs Git to open a repository. Your package manager "
                                          "can install it (for example: sudo apt install git)."),
                        {QString::fromUtf8("Install Git…"), QString::fromUtf8("Cancel")});
    const int choice = co_await asking;
    // 0 is the index of "Install Git…" in the list of buttons; any other answer ends here.
    if (choice != 0) co_return;
    try {
        GitInstaller::install();
    } catch (const Error&) {
        // The alert has already told the user how to install git by hand.
    }
}

} // namespace corvask::RepositoryOpening
