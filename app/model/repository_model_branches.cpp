/*
 * Turns branch, tag and merge commands into git work and then brings the model's state in line
 * with the outcome. Reads go through onGitPool on a Repository built from the selected worktree's
 * path, while changes go through the run helpers, whose awaited result tells whether git
 * succeeded. State objects and notices are touched only after that wait, outside the lambdas
 * handed to git. Commands that can alter the local branch list finish by awaiting reloadBranches,
 * and renaming or deleting also moves the history's scope so that it doesn't point at a name that
 * is gone.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/platform/clipboard.h"
#include "app/platform/workspace.h"
#include "kit/git/github_remote.h"
#include "kit/history/branch_ref.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"
#include "kit/review/git_request.h"

namespace corvask {

QCoro::Task<> RepositoryModel::reloadBranches() {
    // The repository is built here, before the wait, so a later change of selection doesn't
    // redirect a read already under way.
    auto reading = onGitPool(this, [repository = Repository(m_worktreeState->selectedPath())] {
        return repository.branchNames();
    });
    const QStringList names = co_await reading;
    m_branchState->setBranches(names);
}

// Looks the branch up among the history's refs to learn whether it has an upstream, and asks git
// to set one only if it has none. Pushing "topic" to "origin" for the first time ends with "Pushed
// topic to origin, and it now tracks origin/topic."; later pushes end after "origin".
QCoro::Task<> RepositoryModel::pushBranch(QString branch, QString remote) {
    // A branch the branches column has not listed yet counts as one without upstream.
    bool hasUpstream = false;
    for (const BranchRef& ref : m_history->refs())
        if (ref.kind == BranchRef::Kind::local && ref.name == branch) {
            hasUpstream = ref.upstream.has_value();
            break;
        }
    QCoro::Task<bool> running = runNetworkOperation(
        QString::fromUtf8("Push"), [branch, remote, hasUpstream](const Repository& repository) {
            repository.push(branch, remote, !hasUpstream);
        });
    if (!co_await running) co_return;
    QString notice = QString::fromUtf8("Pushed ") + branch + QString::fromUtf8(" to ") + remote;
    // Uses the value found before the push, since the question is whether this push set the
    // upstream, not whether one exists now.
    if (!hasUpstream)
        notice += QString::fromUtf8(", and it now tracks ") + remote + QLatin1Char('/') + branch;
    setNotice(notice + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::openPullRequestPage() {
    // Without a current branch there is nothing to compare, so the call ends silently.
    if (!m_branchState->branch()) co_return;
    // Copied before the wait, so the page opened is for the branch that was current when the
    // command was given.
    const QString branch = *m_branchState->branch();
    auto reading = onGitPool(
        this, [repository = Repository(m_worktreeState->selectedPath())] { return repository.originURL(); });
    const std::optional<QString> origin = co_await reading;
    // A repository without an origin ends silently, while an origin that yields no compare page
    // gets a notice below.
    if (!origin) co_return;
    const std::optional<QUrl> page = GitHubRemote::compareURL(*origin, branch);
    if (!page) {
        setNotice(QString::fromUtf8("Origin is not on GitHub, so there is no pull request page to open."));
        co_return;
    }
    Workspace::open(*page);
}

void RepositoryModel::copyBranchName(const QString& name) {
    Clipboard::copy(name);
    setNotice(QStringLiteral("Copied ") + name + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::pushTag(QString tag) {
    QCoro::Task<bool> running =
        runNetworkOperation(QString::fromUtf8("Push tag"), [tag](const Repository& repository) {
            repository.pushTag(tag, QString::fromUtf8("origin"));
        });
    if (!co_await running) co_return;
    // The remote tags are updated from what was just pushed, without asking the remote again. If
    // they have not been set they stay unset, because a set holding only this tag would pass for
    // the full list. Inserting a tag that is already there changes nothing.
    if (m_branchState->remoteTags()) {
        QSet<QString> tags = *m_branchState->remoteTags();
        tags.insert(tag);
        m_branchState->setRemoteTags(tags);
    }
    setNotice(QString::fromUtf8("Pushed ") + tag + QString::fromUtf8(" to origin."));
}

// Reloads the branches only after a successful switch; on failure it returns early, with neither a
// notice nor a reload.
QCoro::Task<> RepositoryModel::switchBranch(QString name, bool stash) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Switch branch"),
                     [name, stash](const Repository& repository) { repository.switchBranch(name, stash); });
    if (!co_await running) co_return;
    // Said whenever the flag is set, whether or not anything needed stashing.
    setNotice((stash ? QString::fromUtf8("Stashed the changes and switched to ")
                     : QString::fromUtf8("Switched to ")) +
              name + QLatin1Char('.'));
    QCoro::Task<> reloading = reloadBranches();
    co_await reloading;
}

// Creates the branch in one of three ways: in a new worktree, here with a switch to it, or merely
// at the start point while the current branch stays. The result tells the caller whether creation
// succeeded. The worktree case hands everything to createWorktree and returns its answer without
// reaching the reload below.
QCoro::Task<bool> RepositoryModel::createBranch(QString name, QString start, NewBranchPlace place) {
    if (place == NewBranchPlace::worktree) {
        QCoro::Task<bool> creating =
            createWorktree(name, worktreeFolder(m_worktreeState->rootPath(), name), start);
        co_return co_await creating;
    }
    const bool switchTo = place == NewBranchPlace::here;
    QCoro::Task<bool> running = runOperation(QString::fromUtf8("Create branch"),
                                             [name, start, switchTo](const Repository& repository) {
                                                 if (switchTo)
                                                     repository.createBranch(name, start);
                                                 else
                                                     repository.createBranchAt(name, start);
                                             });
    const bool created = co_await running;
    // Reloaded whatever the outcome, so the list shows what git really holds; the result was saved
    // first and is returned unchanged.
    QCoro::Task<> reloading = reloadBranches();
    co_await reloading;
    co_return created;
}

// Makes a local branch from the given ref, with the same three places as createBranch. The ref's
// full name serves as the starting point and localName() as the name of the new branch, so the two
// must not be swapped. Here the reload follows the worktree case too.
QCoro::Task<bool> RepositoryModel::checkOutBranch(BranchRef ref, NewBranchPlace place) {
    const QString local = ref.localName();
    bool checkedOut = false;
    if (place == NewBranchPlace::worktree) {
        QCoro::Task<bool> creating =
            createWorktree(local, worktreeFolder(m_worktreeState->rootPath(), local), ref.name);
        checkedOut = co_await creating;
    } else {
        const bool switchTo = place == NewBranchPlace::here;
        QCoro::Task<bool> running = runOperation(QString::fromUtf8("Check out branch"),
                                                 [ref, local, switchTo](const Repository& repository) {
                                                     repository.trackRemoteBranch(ref.name, local, switchTo);
                                                 });
        checkedOut = co_await running;
    }
    QCoro::Task<> reloading = reloadBranches();
    co_await reloading;
    co_return checkedOut;
}

QCoro::Task<bool> RepositoryModel::renameBranch(QString oldName, QString newName) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Rename branch"), [oldName, newName](const Repository& repository) {
            repository.renameBranch(oldName, newName);
        });
    const bool renamed = co_await running;
    QCoro::Task<> reloading = reloadBranches();
    co_await reloading;
    // The history shows the branch under its new name; a scope already there is left alone.
    if (renamed && m_history->scope() == HistoryModel::Scope::branch(oldName)) {
        QCoro::Task<> following = m_history->setScope(HistoryModel::Scope::branch(newName));
        co_await following;
    }
    co_return renamed;
}

// Deletes the given branches as one labelled operation, passing the pinned entries on whole, while
// the plain names collected first serve the label, the scope check and the notice. Returns true
// only if the whole operation succeeded.
QCoro::Task<bool> RepositoryModel::deleteBranches(QList<PinnedBranch> branches, bool force) {
    QStringList names;
    for (const PinnedBranch& branch : std::as_const(branches))
        names.append(branch.name);
    const QString label =
        names.size() == 1 ? QString::fromUtf8("Delete branch") : QString::fromUtf8("Delete branches");
    QCoro::Task<bool> running = runOperationSteps(label, [this, branches, force](Repository repository) {
        return deleteEachBranch(std::move(repository), branches, force);
    });
    const bool deleted = co_await running;
    QCoro::Task<> reloading = reloadBranches();
    co_await reloading;
    // Also after a failure: an earlier name may be gone already.
    const HistoryModel::Scope shown = m_history->scope();
    // The kind is tested first because only a branch scope is matched by name. With "a" and "b"
    // deleted and the history showing "b", the scope falls back to head; showing "c", it stays.
    if (shown.kind() == HistoryModel::Scope::Kind::branch && names.contains(shown.name())) {
        QCoro::Task<> resetting = m_history->setScope(HistoryModel::Scope::head());
        co_await resetting;
    }
    if (!deleted) co_return false;
    // names.first() is reached only when there is exactly one name; two names give "Deleted 2
    // branches."
    setNotice(names.size() == 1 ? QString::fromUtf8("Deleted ") + names.first() + QLatin1Char('.')
                                : QString::fromUtf8("Deleted ") + QString::number(names.size()) +
                                      QString::fromUtf8(" branches."));
    co_return true;
}

// Reads the merge preview for a branch without changing any model state; the caller must be ready
// for an empty result.
QCoro::Task<std::optional<MergePreview>> RepositoryModel::branchCommits(QString branch) {
    auto reading =
        onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath()), branch] {
                      return std::optional<MergePreview>(repository.mergePreview(branch));
                  }));
    co_return co_await reading;
}

// Merges the branch and sorts the outcome into success, a stop at conflicts, or a plain failure.
// It uses runLabelled, which hands back the failure text, so that this method can decide whether
// to show it. A stop or a finished squash leads to the uncommitted changes, where the user has to
// go on; a finished ordinary merge leaves the view as it is.
QCoro::Task<> RepositoryModel::merge(QString branch, MergeStyle style) {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(QString::fromUtf8("Merge"), m_worktreeState->selectedPath(),
                    [this, branch, style](Repository repository) {
                        return callOnPool(std::move(repository), [branch, style](const Repository& worktree) {
                            worktree.merge(branch, style);
                        });
                    });
    const std::optional<QString> failure = co_await running;
    const bool squash = style == MergeStyle::squash;
    // Git records no merge in progress for a squash, so a stopped squash is recognised by its
    // conflict count, and an ordinary merge by the pending operation. A failed squash with 2
    // conflicts counts as stopped; a failure with neither sign shows git's text.
    const bool merging = m_historyState->pendingOperation() &&
                         m_historyState->pendingOperation()->kind() == PendingOperation::Kind::merge;
    // A stop at conflicts says so in its notice; git's text would only repeat it.
    const bool stopped = merging || (squash && m_changesState->conflictCount() > 0);
    if (failure && !stopped) setErrorMessage(failure);
    clearOperation();
    // A squash needs a commit by the user even when it succeeds, so both outcomes share this path
    // and differ only in the notice.
    if (squash && (!failure || m_changesState->conflictCount() > 0)) {
        m_presentation->setShowsHistory(false);
        m_reviewState->setIsReviewing(true);
        QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
        co_await scoping;
        // A message the user has already typed is kept; only an empty box gets, for instance,
        // "Squash topic".
        if (m_reviewState->commitMessage().isEmpty())
            m_reviewState->setCommitMessage(QString::fromUtf8("Squash ") + branch);
        setNotice(
            failure ? QString::fromUtf8("The squash stopped at conflicts. Resolve them, then commit. Discard "
                                        "the changes to give up.")
                    : branch + QString::fromUtf8(" is staged as one change. Read it, then commit."));
        co_return;
    }
    if (!failure) {
        setNotice(QString::fromUtf8("Merged ") + branch + QString::fromUtf8(" into ") +
                  m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QLatin1Char('.'));
        co_return;
    }
    // A failure that left no merge pending has had its error shown above, and there is nothing to
    // resolve.
    if (!merging) co_return;
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    setNotice(
        QString::fromUtf8("The merge stopped at conflicts. Resolve them, or ask an agent, then commit. Abort "
                          "Merge puts things back."));
}

// Runs no git command itself: it builds a merge request from the branch, the current branch, the
// worktree path and the conflicts, if given, and sends it.
void RepositoryModel::askAgentToMerge(const QString& branch, const std::optional<QStringList>& conflicts) {
    sendRequest(
        GitRequest::merge(branch, m_branchState->branch(), m_worktreeState->selectedPath(), conflicts));
}

QCoro::Task<> RepositoryModel::deleteRemoteBranch(BranchRef ref) {
    QCoro::Task<bool> running =
        runNetworkOperation(QString::fromUtf8("Delete remote branch"),
                            [ref](const Repository& repository) { repository.deleteRemoteBranch(ref); });
    // The notice depends on success and names the ref in full, as ref.name holds it.
    if (co_await running) setNotice(QString::fromUtf8("Deleted ") + ref.name + QLatin1Char('.'));
}

} // namespace corvask
