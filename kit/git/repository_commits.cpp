/*
 * Commits, pushes, pulls, stashes and handles worktrees by running git commands, and answers
 * questions about history by reading their output. Methods that change the repository let the
 * exception of a failed git command reach the caller, while history lookups turn it into an absent
 * value or an empty list. Nothing is cached, so each call asks git again. Pushing depends on the
 * tracking query: an existing upstream means a plain push, otherwise a remote has to be chosen.
 */
#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"

#include <QDir>

namespace corvask {

namespace {

// The whole output trimmed of white space and line breaks; absent on any failure.
std::optional<QString> trimmedOutput(const Git& git, const QStringList& arguments) {
    try {
        // Success without output gives an empty string, not an absent value.
        return git.run(arguments).trimmed();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

void Repository::commit(const QString& message, bool amend) const {
    // The message goes in through standard input, so line breaks or a leading "-" in it can't be
    // taken for arguments.
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("--file=-")};
    if (amend) arguments << QStringLiteral("--amend");
    git.run(arguments, message);
}

std::optional<QString> Repository::lastCommitMessage() const {
    return trimmedOutput(git, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")});
}

Repository::Tracking Repository::tracking() const {
    Tracking result;
    const std::optional<QString> upstream =
        GitQuestions::answer(git, {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                                   QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")});
    if (!upstream) return result;
    result.upstream = upstream;
    // With three dots, the left count is commits only on HEAD and the right one those only on the
    // upstream. Output of "3", a tab and "1" is simplified to "3 1", giving ahead 3 and behind 1.
    // If counting fails, the upstream is still reported, with zeros.
    const QString counts =
        trimmedOutput(git, {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                            QStringLiteral("--count"), QStringLiteral("HEAD...@{upstream}")})
            .value_or(QStringLiteral("0 0"));
    QList<int> numbers;
    for (const QString& piece : counts.simplified().split(QLatin1Char(' '))) {
        bool isNumber = false;
        const int number = piece.toInt(&isNumber);
        if (isNumber) numbers.append(number);
    }
    result.ahead = numbers.value(0);
    result.behind = numbers.value(1);
    return result;
}

// Bytes come back untrimmed, so binary files survive. An empty revision makes ":path", which git
// reads as the staged version.
std::optional<QByteArray> Repository::fileData(const QString& path, const QString& revision) const {
    try {
        // The closing "--" makes git read the argument as an object; otherwise an unknown revision
        // reads as a path and shows nothing.
        return git.runData({QStringLiteral("show"), GitArguments::endOfOptions(),
                            revision + QLatin1Char(':') + path, QStringLiteral("--")});
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> Repository::mergeBase(const QString& ref) const {
    return trimmedOutput(
        git, {QStringLiteral("merge-base"), GitArguments::endOfOptions(), ref, QStringLiteral("HEAD")});
}

// False for a repository's first commit, which has no parent to go back to.
bool Repository::canUndoLastCommit() const {
    return GitQuestions::succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                        QStringLiteral("--quiet"), QStringLiteral("HEAD~1")});
}

// A soft reset moves only the branch, so the undone commit's changes stay staged. Throws where
// canUndoLastCommit() is false.
void Repository::undoLastCommit() const {
    // The closing "--" keeps a file named "HEAD~1" from making the revision ambiguous.
    git.run(
        {QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1"), QStringLiteral("--")});
}

// When the pop hits a conflict, git keeps the stash entry and fails, so an exception doesn't mean
// the work tree is unchanged.
void Repository::popStash() const {
    git.run({QStringLiteral("stash"), QStringLiteral("pop")});
}

int Repository::stashCount() const {
    return int(GitQuestions::lines(git, {QStringLiteral("stash"), QStringLiteral("list")}).size());
}

void Repository::fetchAll() const {
    git.run({QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")});
}

// Diverged branches make this fail instead of creating a merge commit.
void Repository::pull() const {
    git.run({QStringLiteral("pull"), QStringLiteral("--ff-only")});
}

void Repository::pushCurrentBranch() const {
    // The branch is absent in two cases, an existing upstream or a detached HEAD, and both go to
    // the plain push.
    const std::optional<QString> branch = tracking().upstream ? std::nullopt : currentBranch();
    if (!branch) {
        git.run({QStringLiteral("push")});
        return;
    }
    const QStringList remotes = remoteNames();
    const QString origin = QStringLiteral("origin");
    // A sole remote "fork" is used as it is; with "fork" and "backup" but no "origin", the choice
    // is still "origin".
    const QString remote = !remotes.contains(origin) && remotes.size() == 1 ? remotes.first() : origin;
    push(*branch, remote, true);
}

QList<CommitSummary> Repository::commitsAhead(const QString& base, int limit) const {
    // The unit separator (0x1f) keeps spaces in a subject from splitting fields. A failure looks
    // the same as having no commits ahead.
    try {
        return CommitSummary::parseLines(
            git.run({QStringLiteral("log"), QStringLiteral("-n"), QString::number(limit),
                     QStringLiteral("--format=%h%x1f%s%x1f%ct"), GitArguments::endOfOptions(),
                     base + QStringLiteral("..HEAD"), QStringLiteral("--")}));
    } catch (...) {
        return {};
    }
}

std::optional<QString> Repository::originURL() const {
    const std::optional<QString> url =
        trimmedOutput(git, {QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")});
    if (!url || url->isEmpty()) return std::nullopt;
    return url;
}

// Without a base the new branch starts at HEAD. An existing branch of that name makes git fail.
void Repository::addWorktreeWithNewBranch(const QString& path, const QString& branch,
                                          const std::optional<QString>& base) const {
    QStringList arguments{QStringLiteral("worktree"),   QStringLiteral("add"),
                          QStringLiteral("-b"),         branch,
                          GitArguments::endOfOptions(), path};
    // The start point goes on to a `git branch` that sees no --end-of-options.
    if (base) arguments << GitArguments::revision(git, *base);
    git.run(arguments);
}

void Repository::addWorktree(const QString& path, const QString& branch) const {
    if (!branch.startsWith(QLatin1Char('-'))) {
        git.run(
            {QStringLiteral("worktree"), QStringLiteral("add"), GitArguments::endOfOptions(), path, branch});
        return;
    }
    // worktree add takes no branch name starting with "-" (a fetched one can) and would leave the new
    // worktree detached: it starts detached at the branch's tip and then switches to the branch.
    git.run({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--detach"),
             GitArguments::endOfOptions(), path, QStringLiteral("refs/heads/") + branch});
    // A relative path is resolved against directory(), as the first command did. If the switch
    // throws, the new worktree stays behind, detached.
    Git(QDir(directory()).absoluteFilePath(path))
        .run({QStringLiteral("switch"), QStringLiteral("--quiet"), GitArguments::endOfOptions(), branch});
}

// Without --force, git refuses a worktree with modified or untracked files.
void Repository::removeWorktree(const QString& path) const {
    git.run({QStringLiteral("worktree"), QStringLiteral("remove"), GitArguments::endOfOptions(), path});
}

} // namespace corvask
