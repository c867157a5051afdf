/*
 * Runs git's remote, fetch and push commands. Names and URLs from the caller follow a "--", so one
 * that starts with "-" is not read as an option. Nothing is cached: each call asks git again.
 */
#include "kit/git/repository.h"

#include "kit/git/git_questions.h"
#include "kit/history/branch_ref.h"
#include "kit/history/remote.h"

namespace corvask {

QList<Remote> Repository::remotes() const {
    return Remote::parseVerbose(git.run({QStringLiteral("remote"), QStringLiteral("-v")}));
}

QStringList Repository::remoteNames() const {
    return GitQuestions::lines(git, {QStringLiteral("remote")});
}

void Repository::addRemote(const QString& name, const QString& url) const {
    git.run({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("--"), name, url});
}

void Repository::renameRemote(const QString& oldName, const QString& newName) const {
    git.run({QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("--"), oldName, newName});
}

void Repository::removeRemote(const QString& name) const {
    git.run({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("--"), name});
}

void Repository::setRemoteURL(const QString& name, const QString& url) const {
    git.run({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--"), name, url});
}

void Repository::fetch(const QString& remote) const {
    // --prune also deletes the tracking refs of branches that are gone on the remote.
    git.run({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("--"), remote});
}

void Repository::push(const QString& branch, const QString& remote, bool setUpstream) const {
    QStringList arguments{QStringLiteral("push")};
    if (setUpstream) arguments << QStringLiteral("--set-upstream");
    // The full ref: a branch name is never read as an option or a refspec ("+x" would force).
    git.run(arguments << QStringLiteral("--") << remote << QStringLiteral("refs/heads/") + branch);
}

void Repository::deleteRemoteBranch(const BranchRef& ref) const {
    // A local branch such as "fix/a" would otherwise be split into a remote "fix" and a branch
    // "a".
    if (ref.kind != BranchRef::Kind::remote) return;
    // The first slash is the fallback when no longer remote name matches. With remotes "team" and
    // "team/eu", "team/eu/main" starts at 4; "team/eu" then moves it to 7, so "main" is deleted on
    // "team/eu" and not "eu/main" on "team".
    qsizetype slash = ref.name.indexOf(QLatin1Char('/'));
    if (slash < 0) return;
    // A remote name may hold "/" itself: the longest remote that prefixes the ref owns it.
    for (const QString& remote : remoteNames())
        if (remote.size() > slash && ref.name.size() > remote.size() + 1 && ref.name.startsWith(remote) &&
            ref.name[remote.size()] == u'/')
            slash = remote.size();
    // The full ref keeps a tag of the same name out of the match.
    git.run({QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--"), ref.name.left(slash),
             QStringLiteral("refs/heads/") + ref.name.mid(slash + 1)});
}

} // namespace corvask
