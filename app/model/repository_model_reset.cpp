/*
 * Moves the current branch to another commit, steps or ends a bisect, and updates submodules. Each
 * of these changes runs through runOperation, and a notice follows only a success. A reset can be
 * prepared with resetPreview, which only reads; reset accepts such a preview as its last argument
 * and passes it on to the repository.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_state.h"
#include "app/model/worktree_state.h"
#include "kit/history/commit.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"

namespace corvask {

QCoro::Task<std::optional<ResetPreview>> RepositoryModel::resetPreview(Commit commit) {
    // The path and the hash are captured by value, so a switch of worktree while the pool works
    // does not change what is previewed.
    auto reading = onGitPool(
        this, orEmpty([repository = Repository(m_worktreeState->selectedPath()), hash = commit.hash] {
            return std::optional<ResetPreview>(repository.resetPreview(hash));
        }));
    co_return co_await reading;
}

QCoro::Task<> RepositoryModel::reset(Commit commit, ResetMode mode, std::optional<ResetPreview> shown) {
    // Taken before the operation is awaited, so the notice names the branch that was checked out
    // when the reset was asked for.
    const QString name = m_branchState->branch().value_or(QString::fromUtf8("HEAD"));
    QCoro::Task<bool> running = runOperation(QString::fromUtf8("Reset"),
                                             [hash = commit.hash, mode, shown](const Repository& repository) {
                                                 if (shown)
                                                     repository.reset(hash, mode, *shown);
                                                 else
                                                     repository.reset(hash, mode);
                                             });
    if (!co_await running) co_return;
    QString result;
    // Each text starts with the full stop that ends the sentence built below. A hard reset of main
    // reads "Moved main to 1a2b3c4. The commits it left can still be found in the reflog."
    switch (mode) {
    case ResetMode::soft:
        result = QString::fromUtf8(". The changes of the commits it left are staged.");
        break;
    case ResetMode::mixed:
        result = QString::fromUtf8(". The changes of the commits it left are in the working tree.");
        break;
    case ResetMode::hard:
        result = QString::fromUtf8(". The commits it left can still be found in the reflog.");
        break;
    }
    setNotice(QString::fromUtf8("Moved ") + name + QString::fromUtf8(" to ") + commit.hash.left(7) + result);
}

QCoro::Task<> RepositoryModel::markBisect(BisectVerdict verdict) {
    QCoro::Task<bool> running = runOperation(
        QString::fromUtf8("Bisect"), [verdict](const Repository& repository) { repository.bisect(verdict); });
    // The bisect state is read after the operation. Without one there is neither a result nor a
    // next commit to name.
    if (!co_await running || !m_historyState->bisect()) co_return;
    setNotice(bisectNotice(m_historyState->bisect()->testing, m_historyState->bisect()->firstBad));
}

// A found commit wins over one still to test, since it ends the search. A firstBad of 1a2b3c4d5e
// gives "Found it: 1a2b3c4 is the first bad commit." With neither value the text speaks of "the
// next commit".
QString HistoryOperations::bisectNotice(const std::optional<QString>& testing,
                                        const std::optional<QString>& firstBad) {
    if (firstBad)
        return QStringLiteral("Found it: ") + firstBad->left(7) + QStringLiteral(" is the first bad commit.");
    return QStringLiteral("Checked out ") + (testing ? testing->left(7) : QStringLiteral("the next commit")) +
           QStringLiteral(" to test. Try it, then say Good or Bad.");
}

QCoro::Task<> RepositoryModel::stopBisect() {
    QCoro::Task<bool> running = runOperation(QString::fromUtf8("Stop bisect"),
                                             [](const Repository& repository) { repository.bisectReset(); });
    if (!co_await running) co_return;
    // The branch is read once the bisect has ended, because a bisect tests commits on a detached
    // HEAD. A bisect begun without a branch falls back to "the worktree".
    setNotice(QString::fromUtf8("The bisect ended, and ") +
              m_branchState->branch().value_or(QString::fromUtf8("the worktree")) +
              QString::fromUtf8(" is back where it started."));
}

QCoro::Task<> RepositoryModel::updateSubmodules() {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Update submodules"),
                     [](const Repository& repository) { repository.updateSubmodules(); });
    if (co_await running)
        setNotice(QString::fromUtf8("Submodules are checked out at the commits this repository records."));
}

} // namespace corvask
