#pragma once

#include "kit/git/git.h"

#include <QList>
#include <QString>
#include <optional>

namespace corvask {

struct Commit;
class LogScope;

// One worktree of a repository; every git operation of the program is a member of this value.
// Members are declared here by subject and defined in repository_<subject>.cpp files.
class Repository {
public:
    explicit Repository(const QString& folder) : git(folder) {}

    Git git;
    bool ignoresWhitespace = false;

    const QString& directory() const { return git.directory(); }

    // --- creation ---
    // Creates the folder (and its parents) and runs `git init --quiet` in it.
    static Repository create(const QString& folder);

    // --- queries ---

    // --- diff options ---

    // --- changes ---

    // --- generated files ---

    // --- staging and discarding ---

    // --- review rounds ---
    // A recorded round: its number and the parentless commit that keeps its tree alive.
    struct RecordedRound {
        int number = 0;
        QString commit;
    };
    // "refs/corvask/rounds/<key>/", the key naming the worktree's path with "." and ".." parts and a
    // trailing slash resolved. Runs no git.
    static QString roundsRefPrefix(const QString& worktreePath);
    // The tree of the whole working state, untracked files included, written through a temporary
    // index: the real index and the work tree are never touched.
    QString snapshotTree() const;
    // Commits the tree as the next round of the worktree, numbered above every existing round ref
    // and above `floor`. Never overwrites a round: a clash fails.
    RecordedRound recordRound(const QString& tree, const QString& worktreePath, int floor) const;
    // Deletes every ref under the worktree's prefix, in order; stops at the first failure.
    void deleteRounds(const QString& worktreePath) const;

    // --- commits, sync and worktrees ---

    // --- log ---
    // Commits of the scope, newest first (date order), `limit` of them after skipping `skip`;
    // with a path, only the commits that touched it, following renames.
    QList<Commit> log(const LogScope& scope, const std::optional<QString>& path, int limit, int skip) const;

    // --- history search and commit diffs ---

    // --- signatures ---

    // --- branches and merging ---

    // --- remotes ---

    // --- reflog and ignore patterns ---

    // --- tags ---

    // --- conflicts ---

    // --- revert, cherry-pick and pending operations ---

    // --- comparison ---

    // --- patch files ---

    // --- rebase ---

    // --- interactive rebase ---

    // --- reset ---

    // --- stash ---

    // --- bisect ---

    // --- blame ---

    // --- submodules and LFS ---
};

} // namespace corvask
