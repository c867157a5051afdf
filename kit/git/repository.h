#pragma once

#include "kit/error.h"
#include "kit/git/git.h"
#include "kit/git/worktree.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One worktree of a repository; every git operation of the program is a member of this value.
// Members are declared here by subject and defined in repository_<subject>.cpp files.
class Repository {
public:
    explicit Repository(const QString& folder) : git(folder) {}

    Git git;
    bool ignoresWhitespace = false;

    const QString& directory() const { return git.directory(); }

    // Untracked files larger than this show no diff.
    static constexpr qint64 largeFileLimit = 0x200000;

    // How far the branch is from its upstream.
    struct Tracking {
        std::optional<QString> upstream; // short name
        int ahead = 0;                   // commits on the branch that the upstream lacks
        int behind = 0;                  // commits on the upstream that the branch lacks

        friend bool operator==(const Tracking&, const Tracking&) = default;
    };

    // A discarded file is to be restored, but the work tree no longer holds what the discard left.
    class ChangedSinceDiscard : public Error {
    public:
        QString errorDescription() const override;
    };

    // --- creation ---
    // Creates the folder (and its parents) and runs `git init --quiet` in it.
    static Repository create(const QString& folder);

    // --- queries ---
    // The questions give their empty answer on any failure; worktrees() throws.
    // The checked-out branch's short name; absent when HEAD is detached.
    std::optional<QString> currentBranch() const;
    // Whether the branch has a commit.
    bool hasCommits() const;
    // The root of the working tree that holds the folder (a linked worktree's own root).
    static std::optional<QString> topLevel(const QString& folder);
    // The main worktree first.
    QList<Worktree> worktrees() const;
    // origin's HEAD (such as "origin/main"), else "main", else "master", when they exist.
    std::optional<QString> defaultBranch() const;
    // Local and remote-tracking branch names without the remotes' symbolic HEADs, in git's order.
    QStringList branchNames() const;

    // --- diff options ---
    // Carried, together and in this order, by every command whose output goes to DiffParser::parse:
    // no colour, no external driver, renames, the a/ and b/ prefixes, paths from the root.
    static const QStringList& diffOptions();

    // --- changes ---

    // --- generated files ---

    // --- staging and discarding ---

    // --- review rounds ---

    // --- commits, sync and worktrees ---

    // --- log ---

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

size_t qHash(const Repository::Tracking& tracking, size_t seed = 0);

} // namespace corvask
