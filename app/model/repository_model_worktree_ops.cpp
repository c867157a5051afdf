/*
 * Adds, checks and removes worktrees, running git on the pool while the model's state changes
 * between the waits. Both ways of creating one go through the same preparation, which adds the
 * worktree and copies its include files; then the list is reloaded, because the new worktree is
 * looked up there before it is selected. Removal repeats the check a caller may have run before,
 * and drops the review data and sessions only once git has removed the folder. An operation set at
 * the start has to be cleared on each way out.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/worktree_includes.h"
#include "kit/history/commit_count.h"

#include <QDir>
#include <QFileInfo>

namespace corvask {

namespace {
// A path as a standardized file URL would give it: "." parts and a trailing slash gone.
QString standardized(const QString& path) {
    return QDir::cleanPath(path);
}
} // namespace

// The folder lies beside the root and carries its name: root /src/app and branch "feature/new ui"
// give /src/app-feature-new-ui. An empty branch gives /src/app-work.
QString WorktreeOperations::worktreeFolder(const QString& rootPath, const QString& branch) {
    QString name = branch;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (QChar& character : name)
        if (character.isSpace()) character = QLatin1Char('-');
    if (name.isEmpty()) name = QStringLiteral("work");
    // Cleaning drops a trailing slash, with which fileName() would be empty and the root's name
    // would be lost from the result.
    const QFileInfo root(QDir::cleanPath(rootPath));
    return root.path() + QLatin1Char('/') + root.fileName() + QLatin1Char('-') + name;
}

QCoro::Task<> WorktreeOperations::copyWorktreeIncludes(QUrl source, QUrl destination) {
    auto copying = onGitPool(
        [from = source.toLocalFile(), to = destination.toLocalFile()] { WorktreeIncludes::copy(from, to); });
    co_await copying;
}

// On false the error is set and the operation already cleared, so the caller just returns. On true
// the operation is still set, and clearing it is left to the caller.
QCoro::Task<bool> RepositoryModel::addPreparedWorktree(QString path,
                                                       std::function<void(const Repository&)> add) {
    try {
        QCoro::Task<> adding = callOnPool(Repository(m_worktreeState->rootPath()), std::move(add));
        co_await adding;
        // The copy comes second because it fills the folder that git has just made; if adding
        // throws, it is not reached.
        QCoro::Task<> copying = copyWorktreeIncludes(m_root, QUrl::fromLocalFile(path));
        co_await copying;
    } catch (const std::exception& error) {
        // A copy that failed leaves git's worktree in place, unlisted and not shown.
        setErrorMessage(QString::fromUtf8("Could not create the worktree: ") + errorDescription(error));
        clearOperation();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> RepositoryModel::createWorktree(QString branch, QString path, std::optional<QString> base) {
    setOperation(QString::fromUtf8("Create worktree"));
    QCoro::Task<bool> adding = addPreparedWorktree(path, [path, branch, base](const Repository& main) {
        main.addWorktreeWithNewBranch(path, branch, base);
    });
    if (!co_await adding) co_return false;
    // The new worktree is searched for in the list below, so the list has to be read again first.
    QCoro::Task<> listing = reloadWorktrees();
    co_await listing;
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath())] {
                                 return repository.branchNames();
                             }));
    const QStringList names = co_await reading;
    m_branchState->setBranches(names);
    // Both sides are cleaned before comparing, so /src/app-x/ as asked for matches /src/app-x as
    // listed. The listed spelling is the one selected, since other code compares worktree paths
    // exactly.
    const QString wanted = standardized(path);
    for (const Worktree& worktree : m_worktreeState->worktrees())
        if (standardized(worktree.path) == wanted) {
            QCoro::Task<> selecting = selectWorktree(worktree.path);
            co_await selecting;
            // Leaving right after the wait keeps the loop from going on over a list that may have
            // been replaced meanwhile.
            break;
        }
    clearOperation();
    co_return true;
}

// Takes a branch that exists already, so the branch names are not read again. The result is found
// by its branch instead of its path; if none is found, the selection stays as it was and the
// answer is still true.
QCoro::Task<bool> RepositoryModel::createWorktreeForBranch(QString branch) {
    const QString path = worktreeFolder(m_worktreeState->rootPath(), branch);
    setOperation(QString::fromUtf8("Create worktree"));
    QCoro::Task<bool> adding =
        addPreparedWorktree(path, [path, branch](const Repository& main) { main.addWorktree(path, branch); });
    if (!co_await adding) co_return false;
    QCoro::Task<> listing = reloadWorktrees();
    co_await listing;
    if (const std::optional<Worktree> made = m_branchState->worktreeForBranch(branch)) {
        QCoro::Task<> selecting = selectWorktree(made->path);
        co_await selecting;
    }
    clearOperation();
    co_return true;
}

QCoro::Task<QStringList> RepositoryModel::uncommittedPaths(QString worktree) {
    auto reading =
        onGitPool(this, [repository = Repository(worktree)] { return repository.uncommittedPaths(); });
    co_return co_await reading;
}

QCoro::Task<QStringList> RepositoryModel::autostashPaths(QString worktree) {
    // The qualifier is needed: inside this method the plain name would find the member and not the
    // free function.
    auto reading =
        onGitPool(this, [repository = Repository(worktree)] { return corvask::autostashPaths(repository); });
    co_return co_await reading;
}

// The first blocker found ends the check, and the checks that need only the model's state come
// before those that wait for git. Unresolved notes are counted ahead of them all, so the count is
// filled in even beside a blocker; it does not block by itself.
QCoro::Task<RepositoryModel::RemovalCheck> RepositoryModel::checkRemoval(Worktree worktree) {
    RemovalCheck check;
    for (const ReviewNote& note : m_reviewState->record().notes)
        if (note.worktree == worktree.path && note.isUnresolved()) ++check.unresolvedNotes;
    if (worktree.isMain) {
        check.blocker = QString::fromUtf8("The main worktree cannot be removed.");
        co_return check;
    }
    if (runsSessionIn(worktree.path)) {
        check.blocker = QString::fromUtf8("Stop the sessions running in this worktree first.");
        co_return check;
    }
    const Repository repository(worktree.path);
    // A status that fails lists nothing, so it counts as clean.
    QCoro::Task<QStringList> reading = uncommittedPaths(worktree.path);
    const QStringList uncommitted = co_await reading;
    if (!uncommitted.isEmpty()) {
        check.blocker = QString::fromUtf8(
            "This worktree has uncommitted or untracked files. Commit, stash, or discard them first.");
        co_return check;
    }
    // Removing a detached worktree takes its HEAD's reflog, the last thing that holds its own commits.
    if (!worktree.branch) {
        auto holding = onGitPool(this, [repository] { return repository.headHoldsCommitsOnNoBranch(); });
        if (co_await holding) {
            check.blocker = QString::fromUtf8(
                "This worktree has commits that are on no branch. Create a branch for them first.");
            co_return check;
        }
    }
    // Without a branch or a default base there is nothing to compare, and isMerged keeps its
    // initial value.
    if (!worktree.branch || !m_branchState->defaultBase()) co_return check;
    // Merged means that the branch is an ancestor of the default base, so the base already holds
    // its commits. Both names are captured as copies, which keeps the pool from reading the
    // model's state.
    auto testing =
        onGitPool(this, [repository, branch = *worktree.branch, base = *m_branchState->defaultBase()] {
            return repository.isAncestor(branch, base);
        });
    check.isMerged = co_await testing;
    co_return check;
}

QCoro::Task<> RepositoryModel::removeWorktree(Worktree worktree, bool deleteBranch) {
    // Git runs from the root path and not from the worktree, whose folder is about to go.
    const Repository main(m_worktreeState->rootPath());
    setOperation(QString::fromUtf8("Remove worktree"));
    const QString failed = QString::fromUtf8("Could not remove the worktree: ");
    // The sheet's check may be old: a session may have started or a file appeared since.
    QCoro::Task<RemovalCheck> checking = checkRemoval(worktree);
    const RemovalCheck check = co_await checking;
    if (check.blocker) {
        setErrorMessage(failed + *check.blocker);
        clearOperation();
        co_return;
    }
    try {
        auto removing = onGitPool(this, [main, path = worktree.path] { main.removeWorktree(path); });
        co_await removing;
    } catch (const std::exception& error) {
        setErrorMessage(failed + errorDescription(error));
        clearOperation();
        // Returning here keeps the notes, marks and sessions of a worktree that is still in place.
        co_return;
    }
    if (deleteBranch && worktree.branch) {
        // The worktree is gone by now, so a branch that cannot be deleted is reported and the
        // clean-up below still runs.
        try {
            // The tip the worktree was listed at: commits made there since stay with the branch.
            auto deleting = onGitPool(this, [main, branch = *worktree.branch, tip = worktree.head] {
                main.deleteBranch(branch, tip.value_or(QString()), false);
            });
            co_await deleting;
        } catch (const std::exception& error) {
            setErrorMessage(QString::fromUtf8("Removed the worktree, but kept the branch ") +
                            *worktree.branch + QString::fromUtf8(": ") + errorDescription(error));
        }
    }
    // The record is edited before it is saved, so the save carries the removal.
    m_reviewState->editedRecord().forgetWorktree(worktree.path);
    dropWorktreeSessions(worktree.path);
    saveRecord();
    QCoro::Task<> listing = reloadWorktrees();
    co_await listing;
    // Checked after the reload, so that first() is taken from the new list. An empty list falls
    // back on the root path.
    if (m_worktreeState->selectedPath() == worktree.path) {
        QCoro::Task<> selecting = selectWorktree(m_worktreeState->worktrees().isEmpty()
                                                     ? m_worktreeState->rootPath()
                                                     : m_worktreeState->worktrees().first().path);
        co_await selecting;
    }
    clearOperation();
}

// The text form of a place, which newBranchPlace() reads back; changing a string here makes text
// stored in the old form unreadable.
QString BranchOperations::rawValue(NewBranchPlace place) {
    switch (place) {
    case NewBranchPlace::worktree:
        return QStringLiteral("worktree");
    case NewBranchPlace::here:
        return QStringLiteral("here");
    case NewBranchPlace::nowhere:
        return QStringLiteral("nowhere");
    }
    return {};
}

// Compares against rawValue(), so the strings are spelled in one place. The match is exact, case
// included, and other text gives no value. A new place has to join this list as well as the
// switch.
std::optional<RepositoryModel::NewBranchPlace> BranchOperations::newBranchPlace(const QString& raw) {
    for (const NewBranchPlace place :
         {NewBranchPlace::worktree, NewBranchPlace::here, NewBranchPlace::nowhere})
        if (rawValue(place) == raw) return place;
    return std::nullopt;
}

} // namespace corvask
