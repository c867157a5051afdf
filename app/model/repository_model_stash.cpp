/*
 * Runs the stash actions and tells the user how they went. Saving, dropping and branching go
 * through runOperation and add a notice on success. Applying and popping go through runLabelled,
 * which returns the failure text, because a stash that collides with local changes needs more than
 * an error message: reportStashFailure and then showStashCollision switch to the uncommitted
 * changes and point to the conflicts. Along that route the methods here clear the operation
 * themselves, on success and on failure alike.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/history/stash.h"

namespace corvask {

namespace {
const QString leftQuote = QStringLiteral("\u201c");
const QString rightQuote = QStringLiteral("\u201d");

QString quoted(const QString& message) {
    return leftQuote + message + rightQuote;
}
} // namespace

QStringList BranchOperations::stashPaths(const FileChanges& file) {
    // The current path comes first, and an old name found in both diffs is added once.
    QStringList paths{file.path()};
    // A rename is stashed under both its names.
    for (const std::optional<FileDiff>* diff : {&file.staged, &file.unstaged})
        if (*diff && (*diff)->oldPath != file.path() && !paths.contains((*diff)->oldPath))
            paths.append((*diff)->oldPath);
    return paths;
}

QCoro::Task<> RepositoryModel::stash(QString message, QList<FileChanges> files) {
    const QString trimmed = message.trimmed();
    QSet<QString> chosen;
    for (const FileChanges& file : files)
        chosen.insert(file.path());
    QSet<QString> changed;
    for (const FileChanges& file : m_changesState->changes())
        changed.insert(file.path());
    // Compared as sets, so order and repeats in the given list do not matter. When the choice
    // covers all changed files, stashPush gets no path list and untracked files are included.
    const bool everything = chosen == changed;
    QStringList paths;
    for (const FileChanges& file : files)
        paths.append(stashPaths(file));
    // For a partial choice, untracked files are asked for only when one of the chosen files is
    // untracked.
    const bool untracked =
        everything ||
        std::any_of(files.cbegin(), files.cend(), [](const FileChanges& file) { return file.isUntracked; });
    const std::optional<QStringList> given = everything ? std::nullopt : std::optional<QStringList>(paths);
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Stash"), [trimmed, untracked, given](const Repository& repository) {
            repository.stashPush(trimmed, untracked, given);
        });
    if (!co_await running) co_return;
    // Two of five changed files with the message wip give: Stashed 2 files as “wip”. A single file
    // is named by its path, unless it was the only change, which reads as "the changes".
    const QString what = everything          ? QString::fromUtf8("the changes")
                         : files.size() == 1 ? files.first().path()
                                             : QString::number(files.size()) + QString::fromUtf8(" files");
    setNotice(QString::fromUtf8("Stashed ") + what +
              (trimmed.isEmpty() ? QString() : QString::fromUtf8(" as ") + quoted(trimmed)) +
              QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::applyStash(Stash entry, bool pop) {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(pop ? QString::fromUtf8("Pop stash") : QString::fromUtf8("Apply stash"),
                    m_worktreeState->selectedPath(), [this, entry, pop](Repository repository) {
                        return callOnPool(std::move(repository), [entry, pop](const Repository& worktree) {
                            worktree.applyStash(entry, pop);
                        });
                    });
    const std::optional<QString> failure = co_await running;
    if (failure) {
        // Reporting clears the operation itself, so this branch returns before the call below.
        QCoro::Task<> reporting = reportStashFailure(*failure);
        co_await reporting;
        co_return;
    }
    clearOperation();
    setNotice(pop ? QString::fromUtf8("Popped ") + quoted(entry.message) + QLatin1Char('.')
                  : QString::fromUtf8("Applied ") + quoted(entry.message) +
                        QString::fromUtf8(". It stays in the list."));
}

QCoro::Task<> RepositoryModel::dropStash(Stash entry) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Drop stash"),
                     [entry](const Repository& repository) { repository.dropStash(entry); });
    if (co_await running) setNotice(QString::fromUtf8("Dropped ") + quoted(entry.message) + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::branchFromStash(QString name, Stash entry) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("New branch from stash"), [name, entry](const Repository& repository) {
            repository.branchFromStash(name, entry);
        });
    if (co_await running)
        setNotice(QString::fromUtf8("Made ") + name + QString::fromUtf8(" where ") + quoted(entry.message) +
                  QString::fromUtf8(" was stashed, applied it there, and switched to it."));
}

QCoro::Task<> RepositoryModel::popStash() {
    QCoro::Task<std::optional<QString>> running = runLabelled(
        QString::fromUtf8("Pop stash"), m_worktreeState->selectedPath(), [this](Repository repository) {
            return callOnPool(std::move(repository), [](const Repository& worktree) { worktree.popStash(); });
        });
    const std::optional<QString> failure = co_await running;
    // Unlike in applyStash, no entry is at hand to name, so success shows no notice.
    if (!failure) {
        clearOperation();
        co_return;
    }
    QCoro::Task<> reporting = reportStashFailure(*failure);
    co_await reporting;
}

QCoro::Task<> RepositoryModel::reportStashFailure(QString failure) {
    // Conflicts speak for themselves; git's text would only repeat them.
    if (m_changesState->conflictCount() == 0) setErrorMessage(failure);
    // An error set above may not last: showStashCollision refreshes, counts the conflicts again
    // and takes the error back if there are some.
    clearOperation();
    QCoro::Task<> showing = showStashCollision();
    co_await showing;
}

QCoro::Task<> RepositoryModel::showStashCollision() {
    // setScope waits for a refresh, so the count below is of changes read after the stash action
    // failed. It also clears the notice and the line selection, so the collision notice has to be
    // set after it.
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    // A failure without conflicts ends here, with its error message kept and the scope already
    // switched.
    if (m_changesState->conflictCount() == 0) co_return;
    setErrorMessage(std::nullopt);
    // The conflicts are shown among the changes under review, so the window leaves the history for
    // them.
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    setNotice(QString::fromUtf8("The stash collided with changes here. Resolve the conflicts, or ask an "
                                "agent. The stash stays in the list."));
}

} // namespace corvask
