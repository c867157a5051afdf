#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/git_pool.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"

#include <QFileInfo>

namespace corvask {

namespace {
constexpr double watcherLatency = 0.4;
} // namespace

QCoro::Task<> RepositoryModel::start() {
    // Each pool call is a named awaitable: GCC 12 mishandles temporaries that live across a co_await.
    // The record, read since the model was made, comes in before anything of the first load: its last
    // worktree is the one chosen below. The worktrees, the base and the branch names are read side by
    // side meanwhile, in the worktree selected so far; where the record or the listing selects
    // another, again in that one.
    QCoro::Task<> recordRead = takeInFirstRecord();
    QString reading = m_worktreeState->selectedPath();
    auto listing = onGitPool(this, [root = m_worktreeState->rootPath()] { return listWorktrees(root); });
    auto baseRead =
        onGitPool(this, [repository = Repository(reading)] { return repository.defaultBranch(); });
    auto branchesRead =
        onGitPool(this, [repository = Repository(reading)] { return repository.branchNames(); });
    co_await recordRead;
    const QList<Worktree> worktrees = co_await listing;
    m_worktreeState->setWorktrees(worktrees);
    const bool listed = std::any_of(
        m_worktreeState->worktrees().cbegin(), m_worktreeState->worktrees().cend(),
        [&](const Worktree& worktree) { return worktree.path == m_worktreeState->selectedPath(); });
    if (!listed)
        m_worktreeState->setSelectedPath(m_worktreeState->worktrees().isEmpty()
                                             ? m_worktreeState->rootPath()
                                             : m_worktreeState->worktrees().first().path);
    std::optional<QString> base = co_await baseRead;
    QStringList branches = co_await branchesRead;
    if (m_worktreeState->selectedPath() != reading) {
        reading = m_worktreeState->selectedPath();
        auto baseAgain =
            onGitPool(this, [repository = Repository(reading)] { return repository.defaultBranch(); });
        auto branchesAgain =
            onGitPool(this, [repository = Repository(reading)] { return repository.branchNames(); });
        base = co_await baseAgain;
        branches = co_await branchesAgain;
    }
    m_branchState->setDefaultBase(base);
    m_branchState->setBranches(branches);
    startWatching();
    QCoro::Task<> loading = refresh();
    co_await loading;
    // A first load that failed published nothing to tell the record with.
    if (std::exchange(m_recordUntold, false)) m_reviewState->tellRecordChanged();
    m_changesState->setHasLoaded(true);
    if (m_worktreeState->pendingWorktree()) {
        const QString path = *m_worktreeState->pendingWorktree();
        m_worktreeState->setPendingWorktree(std::nullopt);
        QCoro::Task<> opening = openWorktree(path);
        co_await opening;
    }
}

QCoro::Task<> RepositoryModel::reloadWorktrees() {
    auto listing = onGitPool(this, [root = m_worktreeState->rootPath()] { return listWorktrees(root); });
    const QList<Worktree> listed = co_await listing;
    m_worktreeState->setWorktrees(listed);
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
    QStringList paths{m_worktreeState->selectedPath()};
    const QString gitFolder = m_worktreeState->rootPath() + QStringLiteral("/.git");
    const QFileInfo git(gitFolder);
    if (git.exists() || git.isSymLink()) paths.append(gitFolder);
    const QPointer<RepositoryModel> model(this);
    Watcher next(nullptr, [](void*) {});
    if (m_watcherFactory)
        next = m_watcherFactory(paths, watcherLatency, [model] {
            if (model) model->refresh();
        });
    m_watcher = std::move(next);
    Q_EMIT watcherChanged();
}

} // namespace corvask
