#include "kit/git/git_arguments.h"
#include "kit/git/git_questions.h"
#include "kit/git/repository.h"
#include "kit/history/log_scope.h"
#include "kit/history/merge_tree.h"
#include "kit/history/rebase_preview.h"
#include "kit/history/rebase_progress.h"

#include <QFileInfo>

namespace corvask {

namespace {

// An editor must never start behind the program's back; a GIT_EDITOR exported by the login shell
// would beat `-c core.editor`.
const Environment noEditor{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};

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
    preview.replayed = log(LogScope::ref(upstream + QStringLiteral("..HEAD")), std::nullopt, previewLimit, 0);
    std::reverse(preview.replayed.begin(), preview.replayed.end());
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
