#include "kit/history/merge_tree.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"

namespace corvask::MergeTree {

namespace {

QStringList mergeTreeArguments() {
    // With -z the paths come as they are, not quoted.
    return {QStringLiteral("merge-tree"), QStringLiteral("--write-tree"), QStringLiteral("--name-only"),
            QStringLiteral("--no-messages"), QStringLiteral("-z")};
}

// git answers an option it does not know with a usage error.
constexpr int usageStatus = 129;

// The temporary commits are never referenced; they need an identity and must not ask for a
// signature, whatever the user's configuration says.
const Environment temporaryCommitEnvironment{
    {QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("corvask")},
    {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("corvask@localhost")},
    {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("corvask")},
    {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("corvask@localhost")},
};

QString temporaryCommit(const Git& git, const QString& tree, const std::optional<QString>& parent) {
    QStringList arguments{QStringLiteral("commit-tree"), QStringLiteral("--no-gpg-sign"),
                          QStringLiteral("-m"), QStringLiteral("preview")};
    if (parent) arguments << QStringLiteral("-p") << *parent;
    arguments << tree;
    return git.run(arguments, std::nullopt, temporaryCommitEnvironment).trimmed();
}

QString treeOf(const Git& git, const QString& revision) {
    return git
        .run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              GitArguments::endOfOptions(), revision + QStringLiteral("^{tree}")})
        .trimmed();
}

// Status 1 is a merge with conflicts: the id of the written tree, then the conflicted paths, each
// ended by a zero byte. Any other failure is no prediction.
std::optional<QStringList> conflictsOf(const GitError& error) {
    if (error.status != 1) return std::nullopt;
    QStringList paths = GitOutput::zeroSeparated(error.stdoutText);
    if (!paths.isEmpty()) paths.removeFirst();
    return paths;
}

std::optional<QStringList> conflictsOfRun(const Git& git, const QStringList& arguments) {
    try {
        git.run(arguments);
        return QStringList();
    } catch (const GitError& error) {
        return conflictsOf(error);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QStringList> conflictsOfTemporaryCommits(const Git& git, const QString& base,
                                                       const QString& ours, const QString& theirs) {
    QString oursCommit, theirsCommit;
    try {
        const QString baseTree = treeOf(git, base), oursTree = treeOf(git, ours),
                      theirsTree = treeOf(git, theirs);
        const QString baseCommit = temporaryCommit(git, baseTree, std::nullopt);
        oursCommit = temporaryCommit(git, oursTree, baseCommit);
        theirsCommit = temporaryCommit(git, theirsTree, baseCommit);
    } catch (...) {
        return std::nullopt;
    }
    return conflictsOfRun(git, mergeTreeArguments()
                                   << GitArguments::endOfOptions() << oursCommit << theirsCommit);
}

} // namespace

std::optional<QStringList> conflicts(const Git& git, const QString& ours, const QString& theirs) {
    return conflictsOfRun(git, mergeTreeArguments() << GitArguments::endOfOptions() << ours << theirs);
}

std::optional<QStringList> conflicts(const Git& git, const QString& base, const QString& ours,
                                     const QString& theirs) {
    try {
        git.run(mergeTreeArguments() << QStringLiteral("--merge-base=") + base << GitArguments::endOfOptions()
                                     << ours << theirs);
        return QStringList();
    } catch (const GitError& error) {
        if (error.status == usageStatus) return conflictsOfTemporaryCommits(git, base, ours, theirs);
        return conflictsOf(error);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace corvask::MergeTree
