#include "kit/git/repository.h"

#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"

namespace corvask {

using GitQuestions::answer;
using GitQuestions::succeeds;

std::optional<QString> Repository::currentBranch() const {
    return answer(git, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("--short"),
                        QStringLiteral("HEAD")});
}

bool Repository::hasCommits() const {
    return succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                          QStringLiteral("HEAD")});
}

std::optional<QString> Repository::topLevel(const QString& folder) {
    return answer(Git(folder), {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
}

QList<Worktree> Repository::worktrees() const {
    return Worktree::parseList(
        git.run({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")}));
}

std::optional<QString> Repository::defaultBranch() const {
    if (auto remoteHead = answer(git, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"),
                                       QStringLiteral("--short"), QStringLiteral("refs/remotes/origin/HEAD")}))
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
        output = git.run({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:short)"),
                          QStringLiteral("refs/heads"), QStringLiteral("refs/remotes")});
    } catch (...) {
    }
    QStringList names;
    for (const QStringView name : QStringView(output).tokenize(u'\n', Qt::SkipEmptyParts))
        if (!name.endsWith(u"/HEAD")) names.append(name.toString());
    return names;
}

QString Repository::gitPath(const QString& name) const {
    const QString path =
        GitOutput::trimmingLineBreaks(git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), name}));
    // The main worktree gets a path relative to its folder, a linked worktree an absolute one.
    if (path.startsWith(QLatin1Char('/'))) return path;
    return directory() + QLatin1Char('/') + path;
}

} // namespace corvask
