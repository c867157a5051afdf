#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_error.h"
#include "kit/history/rebase_state.h"

namespace corvask {

namespace {

const QString headsFolder = QStringLiteral("refs/heads/");

// Whether the detached worktree is rebasing or bisecting the branch: git keeps the branch's name in
// the worktree's own git folder then.
bool isBusyWith(const Worktree& worktree, const QString& name) {
    QString folder;
    try {
        folder = Git(worktree.path)
                     .run({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")})
                     .trimmed();
    } catch (const GitError&) {
        return false; // a worktree whose folder is gone holds nothing
    }
    for (const QString& rebase : {QStringLiteral("/rebase-merge"), QStringLiteral("/rebase-apply")})
        if (readStateFile(QStringLiteral("head-name"), folder + rebase) == headsFolder + name) return true;
    return readStateFile(QStringLiteral("BISECT_START"), folder) == name;
}

// What `git branch -D` refuses and `update-ref -d` would do: the worktree would be left on a
// branch that no longer exists, its commits out of every list.
void refuseWhereInUse(const Repository& repository, const QString& name) {
    for (const Worktree& worktree : repository.worktrees()) {
        const bool inUse = worktree.branch ? *worktree.branch == name : isBusyWith(worktree, name);
        if (inUse)
            throw PlainError(
                QStringLiteral("Cannot delete branch '%1' checked out at '%2'").arg(name, worktree.path));
    }
}

std::optional<int> countOnlyOn(const Repository& repository, const QString& name) {
    try {
        return int(repository.commitsOnlyOn(name).size());
    } catch (const GitError&) {
        return std::nullopt;
    }
}

} // namespace

QString Repository::BranchMoved::errorDescription() const {
    const QString moved = name + QStringLiteral(" changed after it was shown");
    if (!onlyHere || *onlyHere == 0) return moved + QStringLiteral(". Look at it again.");
    const QString commits = *onlyHere == 1
                                ? QStringLiteral("1 commit on it is")
                                : QString::number(*onlyHere) + QStringLiteral(" commits on it are");
    return moved + QStringLiteral(", and ") + commits +
           QStringLiteral(" now on no other branch. Look at it again.");
}

QString Repository::branchTip(const QString& name) const {
    return git
        .run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              GitArguments::endOfOptions(), headsFolder + name})
        .trimmed();
}

void Repository::deleteBranch(const QString& name, const QString& tip, bool force) const {
    const QString current = branchTip(name);
    if (!tip.isEmpty() && current != tip) throw BranchMoved(name, countOnlyOn(*this, name));
    if (!force) {
        // git's own check runs as it deletes: whatever the branch holds by then, it refuses to
        // delete commits that are not merged, so nothing can be lost after the check above.
        git.run({QStringLiteral("branch"), QStringLiteral("-d"), GitArguments::endOfOptions(), name});
        return;
    }
    refuseWhereInUse(*this, name);
    try {
        // Pinned: git deletes the ref only while it still points at what was checked.
        git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), headsFolder + name, current});
    } catch (const GitError&) {
        std::optional<QString> now;
        try {
            now = branchTip(name);
        } catch (const GitError&) {
        }
        if (now && *now != current) throw BranchMoved(name, countOnlyOn(*this, name));
        throw;
    }
    // What `git branch -D` removes along with the ref: the upstream and the rest of its settings.
    try {
        git.run(
            {QStringLiteral("config"), QStringLiteral("--remove-section"), QStringLiteral("branch.") + name});
    } catch (const GitError& error) {
        if (!error.stderrText.contains(QLatin1String("no such section"))) throw;
    }
}

} // namespace corvask
