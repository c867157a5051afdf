#include "kit/git/git_arguments.h"
#include "kit/git/git_questions.h"
#include "kit/git/repository.h"
#include "kit/history/log_scope.h"
#include "kit/history/merge_tree.h"
#include "kit/history/rebase_preview.h"
#include "kit/history/rebase_progress.h"

#include <QFileInfo>
#include <QSet>

namespace corvask {

namespace {

// An editor must never start behind the program's back; a GIT_EDITOR exported by the login shell
// would beat `-c core.editor`.
const Environment noEditor{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};

// What git's to-do list for a rebase onto the upstream will hold, read the way git makes it: the
// commits of HEAD that the upstream lacks, in graph order, merges left out, and those whose patch the
// upstream has already left out too, unless they start empty (git keeps those).
struct Replay {
    QStringList picks; // newest first
    qsizetype merges = 0;
    qsizetype skipped = 0;
};

Replay readReplay(const Git& git, const QString& upstream) {
    const QString walk =
        git.run({QStringLiteral("rev-list"), QStringLiteral("--right-only"), QStringLiteral("--cherry-mark"),
                 QStringLiteral("--parents"), QStringLiteral("--topo-order"), GitArguments::endOfOptions(),
                 upstream + QStringLiteral("...HEAD")});
    struct Entry {
        QString hash;
        bool patchOnUpstream;
    };
    QList<Entry> commits;
    QSet<QString> patchSame;
    Replay replay;
    for (const QStringView line : QStringView(walk).tokenize(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.sliced(1).split(u' ', Qt::SkipEmptyParts);
        if (fields.isEmpty()) continue;
        if (fields.size() > 2) {
            ++replay.merges;
            continue;
        }
        const bool same = line.front() == u'=';
        commits.append({fields.first().toString(), same});
        if (same) patchSame.insert(commits.last().hash);
    }
    // diff-tree names only the commits that change something.
    QSet<QString> changing;
    if (!patchSame.isEmpty()) {
        const QStringList asked(patchSame.cbegin(), patchSame.cend());
        const QString shown =
            git.run({QStringLiteral("diff-tree"), QStringLiteral("--stdin"), QStringLiteral("--root"),
                     QStringLiteral("-s"), QStringLiteral("--format=%H")},
                    asked.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        for (const QStringView hash : QStringView(shown).tokenize(u'\n', Qt::SkipEmptyParts))
            changing.insert(hash.toString());
    }
    for (const Entry& commit : std::as_const(commits)) {
        if (commit.patchOnUpstream && changing.contains(commit.hash))
            ++replay.skipped;
        else
            replay.picks.append(commit.hash);
    }
    return replay;
}

// The commits of the hashes, in their order.
QList<Commit> commitsOf(const Git& git, const QStringList& hashes) {
    if (hashes.isEmpty()) return {};
    QStringList arguments = Commit::logArguments();
    arguments.removeOne(QStringLiteral("--date-order"));
    arguments << QStringLiteral("--no-walk=unsorted") << QStringLiteral("--stdin");
    return Commit::parseLog(git.runData(arguments, hashes.join(QLatin1Char('\n')).toUtf8() + '\n'));
}

} // namespace

std::optional<QString> Repository::rebaseState() const {
    for (const QString& name : {QStringLiteral("rebase-merge"), QStringLiteral("rebase-apply")}) {
        QString path;
        try {
            path = gitPath(name);
        } catch (...) {
            continue;
        }
        const QFileInfo item(path);
        if (item.exists() || item.isSymLink()) return path;
    }
    return std::nullopt;
}

RebasePreview Repository::rebasePreview(const QString& upstream) const {
    RebasePreview preview;
    const Replay replay = readReplay(git, upstream);
    preview.replayed = commitsOf(git, replay.picks.mid(0, previewLimit));
    std::reverse(preview.replayed.begin(), preview.replayed.end());
    preview.replayedCount = replay.picks.size();
    preview.flattenedMerges = replay.merges;
    preview.alreadyOnTarget = replay.skipped;
    preview.incoming = log(LogScope::ref(QStringLiteral("HEAD..") + upstream), std::nullopt, previewLimit, 0);
    if (preview.replayed.isEmpty() || preview.incoming.isEmpty())
        preview.conflicts = QStringList();
    else
        preview.conflicts = MergeTree::conflicts(git, QStringLiteral("HEAD"), upstream);
    return preview;
}

void Repository::rebase(const QString& upstream) const {
    git.run(
        {QStringLiteral("rebase"), QStringLiteral("--autostash"), GitArguments::endOfOptions(), upstream});
}

void Repository::rebaseContinue() const {
    git.run({QStringLiteral("-c"), QStringLiteral("core.editor=true"), QStringLiteral("rebase"),
             QStringLiteral("--continue")},
            std::nullopt, noEditor);
}

void Repository::rebaseSkip() const {
    git.run({QStringLiteral("rebase"), QStringLiteral("--skip")}, std::nullopt, noEditor);
}

void Repository::rebaseAbort() const {
    git.run({QStringLiteral("rebase"), QStringLiteral("--abort")});
}

std::optional<RebaseProgress> Repository::rebaseProgress() const {
    const std::optional<QString> folder = rebaseState();
    if (!folder) return std::nullopt;
    return RebaseProgress::fromStateFolder(*folder);
}

std::optional<QString> Repository::upstreamTip() const {
    return GitQuestions::answer(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                      QStringLiteral("--quiet"), QStringLiteral("@{upstream}")});
}

void Repository::forcePush(const QString& expectedUpstreamTip) const {
    // The lease names the branch on the remote that the push will update; without an upstream it
    // is the branch's own name, which is where a push without upstream would go.
    const std::optional<QString> branchRef = GitQuestions::answer(
        git, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    std::optional<QString> remoteRef;
    if (branchRef)
        remoteRef = GitQuestions::answer(git, {QStringLiteral("for-each-ref"),
                                               QStringLiteral("--format=%(upstream:remoteref)"), *branchRef});
    const QString leasedRef = remoteRef.value_or(branchRef.value_or(QStringLiteral("HEAD")));
    git.run({QStringLiteral("push"),
             QStringLiteral("--force-with-lease=") + leasedRef + QLatin1Char(':') + expectedUpstreamTip});
}

} // namespace corvask
