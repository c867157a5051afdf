#include "app/model/repository_model_state.h"

#include "app/model/git_pool.h"

#include <QFileInfo>

namespace corvask {

namespace {
constexpr double watcherLatency = 0.4;
} // namespace

QCoro::Task<> RepositoryModel::start() {
    // Each pool call is a named awaitable: GCC 12 mishandles temporaries that live across a co_await.
    // The worktrees, the base and the branch names are read side by side, in the worktree selected
    // so far; where the listing selects another, again in that one.
    QString reading = d->selectedPath;
    auto listing = onGitPool(this, [root = rootPath()] { return listWorktrees(root); });
    auto baseRead =
        onGitPool(this, [repository = Repository(reading)] { return repository.defaultBranch(); });
    auto branchesRead =
        onGitPool(this, [repository = Repository(reading)] { return repository.branchNames(); });
    const QList<Worktree> worktrees = co_await listing;
    setWorktrees(worktrees);
    const bool listed =
        std::any_of(d->worktrees.cbegin(), d->worktrees.cend(),
                    [&](const Worktree& worktree) { return worktree.path == d->selectedPath; });
    if (!listed) setSelectedPath(d->worktrees.isEmpty() ? rootPath() : d->worktrees.first().path);
    std::optional<QString> base = co_await baseRead;
    QStringList branches = co_await branchesRead;
    if (d->selectedPath != reading) {
        reading = d->selectedPath;
        auto baseAgain =
            onGitPool(this, [repository = Repository(reading)] { return repository.defaultBranch(); });
        auto branchesAgain =
            onGitPool(this, [repository = Repository(reading)] { return repository.branchNames(); });
        base = co_await baseAgain;
        branches = co_await branchesAgain;
    }
    setDefaultBase(base);
    setBranches(branches);
    startWatching();
    QCoro::Task<> loading = refresh();
    co_await loading;
    setHasLoaded(true);
    if (d->pendingWorktree) {
        const QString path = *d->pendingWorktree;
        setPendingWorktree(std::nullopt);
        QCoro::Task<> opening = openWorktree(path);
        co_await opening;
    }
}

QCoro::Task<> RepositoryModel::reloadWorktrees() {
    auto listing = onGitPool(this, [root = rootPath()] { return listWorktrees(root); });
    const QList<Worktree> listed = co_await listing;
    setWorktrees(listed);
}

QList<Worktree> RepositoryModel::listWorktrees(const QString& root) {
    QList<Worktree> listed = orEmpty([&] { return Repository(root).worktrees(); })();
    listed.removeIf([](const Worktree& worktree) { return worktree.isPrunable; });
    if (listed.isEmpty()) {
        // Not a repository any more, or git is missing: the root stands alone, as the main worktree.
        Worktree main;
        main.path = root;
        main.isMain = true;
        listed.append(main);
    }
    return listed;
}

void RepositoryModel::startWatching() {
    QStringList paths{d->selectedPath};
    const QString gitFolder = rootPath() + QStringLiteral("/.git");
    const QFileInfo git(gitFolder);
    if (git.exists() || git.isSymLink()) paths.append(gitFolder);
    const QPointer<RepositoryModel> model(this);
    Watcher next(nullptr, [](void*) {});
    if (d->watcherFactory)
        next = d->watcherFactory(paths, watcherLatency, [model] {
            if (model) model->refresh();
        });
    d->watcher = std::move(next);
    Q_EMIT watcherChanged();
}

} // namespace corvask
