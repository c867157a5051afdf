#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/merge_preview.h"
#include "kit/history/merge_style.h"
#include "kit/history/merge_tree.h"

namespace corvask {

namespace {

// Peels every tag to the commit it names with one command. A tag that names no commit (a tree or
// a blob, as some old repositories have) keeps the object name it points to.
void peelTags(const Git& git, QList<BranchRef>& refs) {
    QList<qsizetype> tags;
    QString input;
    for (qsizetype index = 0; index < refs.size(); ++index) {
        if (refs[index].kind != BranchRef::Kind::tag) continue;
        tags.append(index);
        input += refs[index].tip + QStringLiteral("^{commit}\n");
    }
    if (tags.isEmpty()) return;
    // The listed objects on standard input: any number of tags fits, no ref is looked up again, and
    // one that cannot be peeled gets a "missing" line of its own instead of failing the whole list.
    const QString output = git.run({QStringLiteral("cat-file"), QStringLiteral("--batch-check=%(objectname)"),
                                    QStringLiteral("--buffer")},
                                   input);
    qsizetype position = 0;
    for (const QStringView line : QStringView(output).tokenize(u'\n', Qt::SkipEmptyParts)) {
        if (position == tags.size()) break;
        BranchRef& tag = refs[tags[position++]];
        if (!line.contains(u' ')) tag.tip = line.toString();
    }
}

// Paths of `status --porcelain=v1 -z` records. A rename or copy names its source in a record of
// its own, which is not a path with changes of its own.
QStringList statusPaths(QStringView output) {
    QStringList paths;
    bool skipNext = false;
    for (const QStringView record : output.tokenize(QChar(0), Qt::SkipEmptyParts)) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (record.size() < 4) continue;
        paths.append(record.sliced(3).toString());
        // git writes the intent-to-add side of a rename in the second column (" R new\0old\0").
        const auto isRenameOrCopy = [](QChar status) { return status == u'R' || status == u'C'; };
        skipNext = isRenameOrCopy(record[0]) || isRenameOrCopy(record[1]);
    }
    return paths;
}

// merge-base exits with status 1 when it finds no common commit.
bool sharesNoCommitWithHead(const Git& git, const QString& revision) {
    try {
        git.run(
            {QStringLiteral("merge-base"), GitArguments::endOfOptions(), QStringLiteral("HEAD"), revision});
        return false;
    } catch (const GitError& error) {
        return error.status == 1;
    } catch (...) {
        return false;
    }
}

} // namespace

QList<BranchRef> Repository::branches() const {
    QList<BranchRef> refs = BranchRef::parseRefs(
        git.run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                 QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:unix)%00%(upstream:"
                                "short)%00%(upstream:track)"),
                 QStringLiteral("refs/heads"), QStringLiteral("refs/remotes"), QStringLiteral("refs/tags")}));
    peelTags(git, refs);
    return refs;
}

QSet<QString> Repository::mergedBranchNames(const QString& target) const {
    const QStringList names =
        GitQuestions::lines(git, {QStringLiteral("branch"), QStringLiteral("--format=%(refname:lstrip=2)"),
                                  QStringLiteral("--merged=") + target});
    return QSet<QString>(names.cbegin(), names.cend());
}

QStringList Repository::commitsOnlyOn(const QString& branch) const {
    return GitOutput::lines(
        git.run({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("refs/heads/") + branch,
                 QStringLiteral("--not"), QStringLiteral("--exclude=") + branch, QStringLiteral("--branches"),
                 QStringLiteral("--remotes"), QStringLiteral("--")}));
}

QStringList Repository::uncommittedPaths() const {
    try {
        return statusPaths(
            git.run({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("--renames"),
                     QStringLiteral("-z"), QStringLiteral("--untracked-files=all")}));
    } catch (...) {
        return {};
    }
}

void Repository::switchBranch(const QString& name, bool stashFirst) const {
    const QString stashMessage = QStringLiteral("corvask: before switching to ") + name;
    const bool stashes = stashFirst && !uncommittedPaths().isEmpty();
    if (stashes)
        git.run({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked"),
                 QStringLiteral("-m"), stashMessage});
    try {
        git.run({QStringLiteral("switch"), GitArguments::endOfOptions(), name});
    } catch (GitError& error) {
        // The changes are no longer in the work tree: say where they went.
        if (stashes)
            error.stderrText =
                error.stderrText.trimmed() +
                QStringLiteral("\nThe uncommitted changes are kept in the stash \"%1\".").arg(stashMessage);
        throw;
    }
}

void Repository::createBranch(const QString& name, const QString& startPoint) const {
    git.run({QStringLiteral("switch"), QStringLiteral("-c"), name, GitArguments::endOfOptions(), startPoint});
}

void Repository::trackRemoteBranch(const QString& remoteBranch, const QString& localName,
                                   bool switchTo) const {
    if (switchTo)
        git.run({QStringLiteral("switch"), QStringLiteral("-c"), localName, QStringLiteral("--track"),
                 GitArguments::endOfOptions(), remoteBranch});
    else
        git.run({QStringLiteral("branch"), QStringLiteral("--track"), GitArguments::endOfOptions(), localName,
                 remoteBranch});
}

void Repository::renameBranch(const QString& oldName, const QString& newName) const {
    git.run({QStringLiteral("branch"), QStringLiteral("-m"), GitArguments::endOfOptions(), oldName, newName});
}

void Repository::deleteBranch(const QString& name, bool force) const {
    git.run({QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d"),
             GitArguments::endOfOptions(), name});
}

MergePreview Repository::mergePreview(const QString& branch) const {
    MergePreview preview;
    const QString range = QStringLiteral("HEAD..") + branch;
    preview.incoming = Commit::parseLog(git.runData(
        {QStringLiteral("log"), QStringLiteral("--decorate=full"),
         QStringLiteral("--decorate-refs-exclude=refs/corvask/"), QString::fromLatin1(Commit::format),
         QStringLiteral("-n"), QString::number(MergePreview::incomingLimit), GitArguments::endOfOptions(),
         range, QStringLiteral("--")}));
    preview.incomingCount = int(preview.incoming.size());
    if (preview.incomingCount == MergePreview::incomingLimit)
        preview.incomingCount = GitOutput::trimmingLineBreaks(
                                    git.run({QStringLiteral("rev-list"), QStringLiteral("--count"),
                                             GitArguments::endOfOptions(), range, QStringLiteral("--")}))
                                    .toInt();

    try {
        preview.files = GitOutput::zeroSeparated(git.run(
            {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
             QStringLiteral("--no-renames"), QStringLiteral("HEAD...") + branch, QStringLiteral("--")}));
    } catch (const GitError&) {
        // Histories without a common commit: everything on the branch is new to HEAD.
        if (!sharesNoCommitWithHead(git, branch)) throw;
        preview.files = GitOutput::zeroSeparated(git.run(
            {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
             QStringLiteral("-z"), QStringLiteral("--full-tree"), GitArguments::endOfOptions(), branch}));
    }

    preview.fastForward =
        GitQuestions::succeeds(git, {QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"),
                                     GitArguments::endOfOptions(), QStringLiteral("HEAD"), branch});
    if (preview.fastForward || preview.incoming.isEmpty()) {
        preview.conflicts = QStringList();
        return preview;
    }
    preview.conflicts = MergeTree::conflicts(git, QStringLiteral("HEAD"), branch);
    return preview;
}

void Repository::merge(const QString& branch, MergeStyle style) const {
    QStringList arguments{QStringLiteral("merge")};
    switch (style) {
    case MergeStyle::standard:
        arguments << QStringLiteral("--no-edit");
        break;
    case MergeStyle::noFastForward:
        arguments << QStringLiteral("--no-edit") << QStringLiteral("--no-ff");
        break;
    case MergeStyle::squash:
        arguments << QStringLiteral("--squash");
        break;
    }
    git.run(arguments << GitArguments::endOfOptions() << branch);
}

void Repository::mergeAbort() const {
    git.run({QStringLiteral("merge"), QStringLiteral("--abort")});
}

bool Repository::isMerging() const {
    return GitQuestions::succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--quiet"),
                                        QStringLiteral("--verify"), QStringLiteral("MERGE_HEAD")});
}

} // namespace corvask
