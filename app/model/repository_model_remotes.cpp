/*
 * Lists, adds, edits, removes and fetches the remotes of the repository. Reading goes straight to
 * the git pool, edits go through runOperation, and a fetch goes through runNetworkOperation.
 * Adding and editing answer whether they succeeded, so the caller can react, while a fetch
 * announces its own success in a notice.
 */
#include "app/model/repository_model.h"

#include "app/model/git_pool.h"
#include "app/model/worktree_state.h"
#include "kit/history/remote.h"

namespace corvask {

QCoro::Task<QList<Remote>> RepositoryModel::loadRemotes() {
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath())] {
                                 return repository.remotes();
                             }));
    co_return co_await reading;
}

QCoro::Task<bool> RepositoryModel::addRemote(QString name, QString url) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Add remote"),
                     [name, url](const Repository& repository) { repository.addRemote(name, url); });
    co_return co_await running;
}

QCoro::Task<bool> RepositoryModel::editRemote(Remote remote, QString name, QString url) {
    // Unchanged values run no git; the frame still refreshes. A failed rename keeps the new URL.
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Edit remote"), [remote, name, url](const Repository& repository) {
            // The URL goes first because it is set under the old name. Renaming origin to upstream
            // first would leave no origin for this call to find.
            if (url != remote.fetchURL) repository.setRemoteURL(remote.name, url);
            if (name != remote.name) repository.renameRemote(remote.name, name);
        });
    co_return co_await running;
}

QCoro::Task<> RepositoryModel::removeRemote(QString name) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Remove remote"),
                     [name](const Repository& repository) { repository.removeRemote(name); });
    // The outcome is dropped: nothing here depends on whether the removal succeeded.
    co_await running;
}

QCoro::Task<> RepositoryModel::fetchRemote(QString name) {
    QCoro::Task<bool> running = runNetworkOperation(
        QString::fromUtf8("Fetch ") + name, [name](const Repository& repository) { repository.fetch(name); });
    if (co_await running) setNotice(QString::fromUtf8("Fetched ") + name + QLatin1Char('.'));
}

} // namespace corvask
