/*
 * Answers questions about where a repository lies and which branches and worktrees it has. Branch
 * lookups work on full ref names and cut off a known prefix themselves. Most lookups report
 * failure as an absent value, false or an empty list, while the top-level folder can also be
 * demanded, with an exception if there is none.
 */
#include "kit/git/repository.h"

#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"

namespace corvask {

using GitQuestions::answer;
using GitQuestions::succeeds;

namespace {

// The full ref a symbolic ref points at, with the prefix cut off. git's own short form would
// become "heads/main" when a tag "main" exists too.
std::optional<QString> symbolicRefTarget(const Git& git, const QString& name, QStringView prefix) {
    // --quiet lets a name that isn't a symbolic ref, such as a detached HEAD, fail without an
    // error message.
    std::optional<QString> target =
        answer(git, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), name});
    if (target && target->startsWith(prefix)) target->remove(0, prefix.size());
    return target;
}

} // namespace

// Absent on a detached HEAD, but present in a new repository whose branch has no commit yet;
// hasCommits() tells those apart.
std::optional<QString> Repository::currentBranch() const {
    return symbolicRefTarget(git, QStringLiteral("HEAD"), u"refs/heads/");
}

bool Repository::hasCommits() const {
    return succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                          QStringLiteral("HEAD")});
}

std::optional<QString> Repository::topLevel(const QString& folder) {
    return answer(Git(folder), {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
}

QString Repository::requireTopLevel(const QString& folder) {
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    // Only line breaks are cut, since a folder name may end in a space.
    const QString topLevel = GitOutput::trimmingLineBreaks(Git(folder).run(arguments));
    if (topLevel.isEmpty())
        throw GitError(arguments, 128, QStringLiteral("fatal: not a git repository"), QString());
    return topLevel;
}

QList<Worktree> Repository::worktrees() const {
    return Worktree::parseList(git.run({QStringLiteral("worktree"), QStringLiteral("list"),
                                        QStringLiteral("--porcelain"), QStringLiteral("-z")}));
}

std::optional<QString> Repository::defaultBranch() const {
    // Only "refs/remotes/" is cut, so the result keeps its remote, as in "origin/main", while the
    // fallback below gives a local name such as "main".
    if (auto remoteHead =
            symbolicRefTarget(git, QStringLiteral("refs/remotes/origin/HEAD"), u"refs/remotes/"))
        return remoteHead;
    for (const QString& name : {QStringLiteral("main"), QStringLiteral("master")}) {
        if (succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                           QStringLiteral("refs/heads/") + name}))
            return name;
    }
    return std::nullopt;
}

QStringList Repository::branchNames() const {
    QString output;
    try {
        // Dropping two parts turns "refs/heads/dev" into "dev" and "refs/remotes/origin/dev" into
        // "origin/dev".
        output = git.run({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:lstrip=2)"),
                          QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")});
    } catch (...) {
    }
    QStringList names;
    // "origin/HEAD" only points at another remote branch, so it isn't listed.
    for (const QStringView name : QStringView(output).tokenize(u'\n', Qt::SkipEmptyParts))
        if (!name.endsWith(u"/HEAD")) names.append(name.toString());
    return names;
}

QString Repository::gitPath(const QString& name) const {
    const QString path = GitOutput::trimmingLineBreaks(
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), name}));
    // The main worktree gets a path relative to its folder, a linked worktree an absolute one.
    if (path.startsWith(QLatin1Char('/'))) return path;
    return directory() + QLatin1Char('/') + path;
}

} // namespace corvask
