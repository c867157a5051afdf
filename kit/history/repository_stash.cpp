#include "kit/git/diff_parser.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/git/repository.h"
#include "kit/history/stash.h"

namespace corvask {

namespace {

// The entry's current "stash@{n}", found again by hash in a fresh list.
QString currentRef(const Repository& repository, const Stash& stash) {
    for (const Stash& listed : repository.stashes())
        if (listed.hash == stash.hash) return listed.ref();
    throw StashGone(stash.message);
}

} // namespace

QList<Stash> Repository::stashes() const {
    QList<Stash> list = Stash::parseList(git.run(Stash::listArguments()));
    for (Stash& stash : list) {
        if (!stash.hasUntracked) continue;
        const QString files =
            git.run({QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
                     GitArguments::endOfOptions(), stash.hash + QStringLiteral("^3")});
        stash.fileCount += int(GitOutput::lines(files).size());
    }
    return list;
}

StashContents Repository::stashContents(const Stash& stash) const {
    const QStringList options = diffArguments();
    StashContents contents;
    contents.changes =
        DiffParser::parse(git.run(QStringList{QStringLiteral("show"), QStringLiteral("--format="),
                                              QStringLiteral("--diff-merges=first-parent")} +
                                  options + QStringList{stash.hash, QStringLiteral("--")}));
    if (stash.hasUntracked)
        contents.untracked = DiffParser::parse(
            git.run(QStringList{QStringLiteral("show"), QStringLiteral("--format=")} + options +
                    QStringList{stash.hash + QStringLiteral("^3"), QStringLiteral("--")}));
    return contents;
}

void Repository::stashPush(const QString& message, bool includeUntracked,
                           const std::optional<QStringList>& paths) const {
    // Literal pathspecs: stashing "*.txt" must not take a.txt. Only with paths: without any, git's own
    // clean-up of untracked files uses a magic pathspec that literal mode would break.
    QStringList arguments;
    if (paths && !paths->isEmpty()) {
        arguments << QStringLiteral("--literal-pathspecs");
        // git before 2.40 refuses a path whose deletion is staged (the old side of a staged rename) as
        // matching nothing. Unstaged again, the deletion is still in the work tree and the stash holds it.
        const QStringList deleted = GitOutput::zeroSeparated(git.run(
            arguments +
            QStringList{QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"),
                        QStringLiteral("--no-renames"), QStringLiteral("--diff-filter=D"),
                        QStringLiteral("-z"), QStringLiteral("--")} +
            *paths));
        if (!deleted.isEmpty())
            git.run(arguments +
                    QStringList{QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--")} +
                    deleted);
    }
    arguments << QStringLiteral("stash") << QStringLiteral("push");
    if (includeUntracked) arguments << QStringLiteral("--include-untracked");
    const QString trimmed = message.trimmed();
    if (!trimmed.isEmpty()) arguments << QStringLiteral("-m") << trimmed;
    if (paths) arguments << QStringLiteral("--") << *paths;
    git.run(arguments);
}

void Repository::applyStash(const Stash& stash, bool pop) const {
    const QString ref = currentRef(*this, stash);
    // Applying names the commit itself, so a shift of the list in between cannot pick another entry;
    // pop needs the list position, looked up just before.
    git.run({QStringLiteral("stash"), pop ? QStringLiteral("pop") : QStringLiteral("apply"),
             pop ? ref : stash.hash});
}

void Repository::dropStash(const Stash& stash) const {
    const QString ref = currentRef(*this, stash);
    git.run({QStringLiteral("stash"), QStringLiteral("drop"), ref});
}

void Repository::branchFromStash(const QString& name, const Stash& stash) const {
    const QString ref = currentRef(*this, stash);
    git.run({QStringLiteral("stash"), QStringLiteral("branch"), GitArguments::endOfOptions(), name, ref});
}

} // namespace corvask
