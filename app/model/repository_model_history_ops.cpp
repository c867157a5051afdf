/*
 * Acts on the selected worktree's history: downloads LFS files, checks out a commit, starts a
 * bisect, rebases, and reads the commits and reflog entries that the sheets show. What changes the
 * repository goes through a run helper that answers whether it worked, and success notices wait
 * for that answer. Plain reads go straight to the pool with a Repository made beforehand, so a
 * later change of selection does not affect them.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_state.h"
#include "app/model/worktree_state.h"
#include "app/platform/clipboard.h"
#include "app/platform/workspace.h"
#include "kit/git/github_remote.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/rebase_step.h"
#include "kit/history/reflog_entry.h"

#include <algorithm>

namespace corvask {

namespace {
// The most commits the rebase sheet lists and the reflog sheet shows.
constexpr int sheetLimit = 200;
} // namespace

// Asks for git-lfs first, so that a missing install ends in advice on how to get it and no
// download is started.
QCoro::Task<> RepositoryModel::pullLFS() {
    auto checking = onGitPool(this, [repository = Repository(m_worktreeState->selectedPath())] {
        return repository.lfsInstalled();
    });
    if (!co_await checking) {
        setErrorMessage(
            QString::fromUtf8("This repository keeps files in Git LFS, but git-lfs is not installed. "
                              "Install it (install git-lfs with your package manager, then git lfs "
                              "install) and pull again."));
        co_return;
    }
    QCoro::Task<bool> running = runNetworkOperation(
        QString::fromUtf8("Pull LFS files"), [](const Repository& repository) { repository.lfsPull(); });
    if (co_await running) setNotice(QString::fromUtf8("Downloaded the LFS files."));
}

QCoro::Task<> RepositoryModel::checkOutCommit(Commit commit) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Check out"), [hash = commit.hash](const Repository& repository) {
            repository.checkoutDetached(hash);
        });
    co_await running;
}

// The clipboard gets the full hash, while the notice shows the short one.
void RepositoryModel::copyCommitID(const Commit& commit) {
    Clipboard::copy(commit.hash);
    setNotice(QStringLiteral("Copied ") + commit.shortHash() + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::openCommitPage(Commit commit) {
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath())] {
                                 return repository.originURL();
                             }));
    const std::optional<QString> origin = co_await reading;
    // Empty in two cases, when no origin could be read and when commitURL finds no page for it.
    // Both end in the same notice.
    const std::optional<QUrl> page = origin ? GitHubRemote::commitURL(*origin, commit.hash) : std::nullopt;
    if (!page) {
        setNotice(QString::fromUtf8("Origin is not on GitHub, so there is no page for this commit."));
        co_return;
    }
    Workspace::open(*page);
}

// Takes the chosen commit as the good end and HEAD as the bad one, so the search runs between the
// two.
QCoro::Task<> RepositoryModel::startBisect(Commit commit) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Bisect"), [good = commit.hash](const Repository& repository) {
            repository.bisectStart(QString::fromUtf8("HEAD"), good);
        });
    // What the refresh read, not what the start returned.
    if (co_await running && m_historyState->bisect())
        setNotice(bisectNotice(m_historyState->bisect()->testing, m_historyState->bisect()->firstBad));
}

QCoro::Task<> RepositoryModel::interactiveRebase(QString base, QList<RebaseStep> steps, int commitCount) {
    // Read before the rebase starts, because a refresh or another selected worktree may change the
    // branch state during the wait.
    const QString branch = m_branchState->branch().value_or(QString::fromUtf8("HEAD"));
    QCoro::Task<bool> running =
        runRebase(QString::fromUtf8("Interactive rebase"),
                  [base, steps](const Repository& repository) { repository.interactiveRebase(base, steps); });
    // Without a true answer no count is told, since the steps may not all have been applied.
    if (!co_await running) co_return;
    // Squashed, fixed-up and dropped commits make no commit of their own.
    const auto made = std::count_if(steps.cbegin(), steps.cend(), [](const RebaseStep& step) {
        // A reworded commit still counts as one. For 5 commits with 3 picked, 1 squashed and 1
        // dropped, the count is 3 and the notice ends in "5 commits became 3."
        return step.action == RebaseStep::Action::pick || step.action == RebaseStep::Action::reword;
    });
    setNotice(QString::fromUtf8("Rebased ") + branch + QString::fromUtf8(": ") +
              (commitCount == 1 ? QString::fromUtf8("1 commit")
                                : QString::number(commitCount) + QString::fromUtf8(" commits")) +
              QString::fromUtf8(" became ") + QString::number(made) + QLatin1Char('.'));
}

// Lists the commits an interactive rebase onto base would replay, oldest first. When there are
// none the answer is an empty list, which differs from an absent one.
QCoro::Task<std::optional<QList<Commit>>> RepositoryModel::interactiveRebaseCommits(Commit base) {
    auto reading =
        onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath()), hash = base.hash] {
                      // The range leaves out base itself and holds what HEAD has beyond it.
                      QList<Commit> commits = repository.log(LogScope::ref(hash + QStringLiteral("..HEAD")),
                                                             std::nullopt, sheetLimit, 0);
                      // Git logs the newest commit first, but a rebase applies the oldest first.
                      // With a base two commits back, HEAD and its parent become the parent and
                      // then HEAD.
                      std::reverse(commits.begin(), commits.end());
                      return std::optional(commits);
                  }));
    co_return co_await reading;
}

QCoro::Task<QList<ReflogEntry>> RepositoryModel::reflogEntries() {
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath())] {
                                 return repository.reflog(sheetLimit);
                             }));
    co_return co_await reading;
}

// Looks up the full commit behind a reflog hash.
QCoro::Task<std::optional<Commit>> RepositoryModel::reflogCommit(QString hash) {
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath()), hash] {
                                 const QList<Commit> found =
                                     repository.log(LogScope::ref(hash), std::nullopt, 1, 0);
                                 // The log starts at the hash and is limited to 1, so its first
                                 // entry is the commit itself. An empty log gives no commit, and
                                 // first() is not called on an empty list.
                                 return found.isEmpty() ? std::nullopt : std::optional(found.first());
                             }));
    co_return co_await reading;
}

} // namespace corvask
