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

// The committer time of a commit object's text, in seconds; 0 when it has none.
qint64 committerSeconds(QByteArrayView commit) {
    qsizetype at = 0;
    while (at < commit.size()) {
        qsizetype end = commit.indexOf('\n', at);
        if (end < 0) end = commit.size();
        const QByteArrayView line = commit.sliced(at, end - at);
        if (line.isEmpty()) break; // the message starts
        if (line.startsWith("committer ")) {
            // "committer <name> <<address>> <seconds> <zone>"
            const qsizetype zone = line.lastIndexOf(' ');
            const qsizetype seconds = zone > 0 ? line.first(zone).lastIndexOf(' ') : -1;
            return seconds < 0 ? 0 : line.sliced(seconds + 1, zone - seconds - 1).toLongLong();
        }
        at = end + 1;
    }
    return 0;
}

// A tag that for-each-ref could not date names no commit, or names another tag (it peels one level
// only). Peels all of them to the end with one command: a tag of a commit takes the commit and its
// date, one of a tree or a blob the object it names.
void peelUndatedTags(const Git& git, QList<BranchRef>& refs) {
    QList<qsizetype> tags;
    QByteArray input;
    for (qsizetype index = 0; index < refs.size(); ++index) {
        if (refs[index].kind != BranchRef::Kind::tag || refs[index].date.toSecsSinceEpoch() != 0) continue;
        tags.append(index);
        input += refs[index].tip.toLatin1() + "^{}\n";
    }
    if (tags.isEmpty()) return;
    // Each object comes back as "<name> <type> <size>", its contents and a line feed; one that
    // cannot be peeled as a "missing" line of its own instead of failing the whole list.
    const QByteArray output = git.runData({QStringLiteral("cat-file"), QStringLiteral("--batch")}, input);
    qsizetype at = 0;
    for (const qsizetype index : std::as_const(tags)) {
        const qsizetype lineEnd = output.indexOf('\n', at);
        if (lineEnd < 0) break;
        const QList<QByteArray> header = output.sliced(at, lineEnd - at).split(' ');
        at = lineEnd + 1;
        if (header.size() != 3) continue;
        const qsizetype size = header[2].toLongLong();
        if (size < 0 || at + size > output.size()) break;
        BranchRef& tag = refs[index];
        tag.tip = QString::fromLatin1(header[0]);
        if (header[1] == "commit")
            tag.date = QDateTime::fromSecsSinceEpoch(committerSeconds(output.sliced(at, size)), Qt::UTC);
        at += size + 1;
    }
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

// The paths `git status` lists, untracked files as the option asks.
QStringList changedPaths(const Git& git, const QString& untracked) {
    return GitOutput::statusPaths(git.run({QStringLiteral("status"), QStringLiteral("--porcelain=v1"),
                                           QStringLiteral("--renames"), QStringLiteral("-z"), untracked}));
}

} // namespace

QList<BranchRef> Repository::branches() const {
    QList<BranchRef> refs = BranchRef::parseRefs(git.run(BranchRef::listArguments()));
    peelUndatedTags(git, refs);
    // Newest first; refs of one date stay in name order, as git sorts them.
    std::stable_sort(refs.begin(), refs.end(),
                     [](const BranchRef& a, const BranchRef& b) { return a.date > b.date; });
    return refs;
}

QSet<QString> Repository::mergedBranchNames(const QString& target) const {
    const QStringList names =
        GitQuestions::lines(git, {QStringLiteral("branch"), QStringLiteral("--format=%(refname:lstrip=2)"),
                                  QStringLiteral("--merged=") + target});
    return QSet<QString>(names.cbegin(), names.cend());
}

QStringList Repository::commitsOnlyOn(const QString& branch, const QString& tip) const {
    return GitOutput::lines(
        git.run({QStringLiteral("log"), QStringLiteral("--format=%s"),
                 tip.isEmpty() ? QStringLiteral("refs/heads/") + branch : tip, QStringLiteral("--not"),
                 QStringLiteral("--exclude=") + branch, QStringLiteral("--branches"),
                 QStringLiteral("--remotes"), QStringLiteral("--")}));
}

QStringList Repository::uncommittedPaths() const {
    try {
        return changedPaths(git, QStringLiteral("--untracked-files=all"));
    } catch (...) {
        return {};
    }
}

QStringList Repository::changedTrackedPaths() const {
    return changedPaths(git, QStringLiteral("--untracked-files=no"));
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
