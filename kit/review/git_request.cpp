/*
 * Puts requests together from sentence fragments and sends each finished text through
 * AgentRequest::sanitized(). The fragments bring their own leading space or comma, so an optional
 * one can be empty without leaving a gap. oneCommit() and commitRange() return bare, uncleaned
 * phrases; applyCommits() cleans such a phrase along with the rest of its text.
 */
#include "kit/review/git_request.h"

#include "kit/review/abbreviating_home.h"
#include "kit/review/agent_request.h"

#include <QDir>

namespace corvask {

namespace {
// Ends the sentence it joins: with the home /home/al, the worktree /home/al/w gives ", in the
// worktree at ~/w.", so whatever follows must start a new sentence.
QString worktreeClause(const QString& worktree) {
    return QStringLiteral(", in the worktree at ") + abbreviatingHome(worktree, QDir::homePath()) +
           QLatin1Char('.');
}

// An empty list says as little as none.
QString conflictSentence(const std::optional<QStringList>& conflicts) {
    if (!conflicts || conflicts->isEmpty()) return {};
    return QStringLiteral(" git expects conflicts in ") + conflicts->join(QStringLiteral(", ")) +
           QStringLiteral(". Keep what both sides meant to do, and tell me what you chose where they "
                          "disagreed.");
}
} // namespace

// With no target branch and no conflicts the text runs "Please merge topic into HEAD, in the
// worktree at ~/w. Commit the merge when it is done, and do not push."
QString GitRequest::merge(const QString& branch, const std::optional<QString>& into, const QString& worktree,
                          const std::optional<QStringList>& conflicts) {
    return AgentRequest::sanitized(QStringLiteral("Please merge ") + branch + QStringLiteral(" into ") +
                                   into.value_or(QStringLiteral("HEAD")) + worktreeClause(worktree) +
                                   conflictSentence(conflicts) +
                                   QStringLiteral(" Commit the merge when it is done, and do not push.\n"));
}

// Unlike the merge, this asks for no commit, because a rebase writes its commits itself.
QString GitRequest::rebase(const std::optional<QString>& branch, const QString& base, const QString& worktree,
                           const std::optional<QStringList>& conflicts) {
    return AgentRequest::sanitized(QStringLiteral("Please rebase ") +
                                   branch.value_or(QStringLiteral("HEAD")) + QStringLiteral(" onto ") + base +
                                   worktreeClause(worktree) + conflictSentence(conflicts) +
                                   QStringLiteral(" Do not push.\n"));
}

// A hash shorter than 7 characters is used whole, and the subject is quoted without escaping.
QString GitRequest::oneCommit(const QString& hash, const QString& subject) {
    return QStringLiteral("commit ") + hash.left(7) + QStringLiteral(" (\"") + subject +
           QStringLiteral("\")");
}

// The older hash is itself outside the range, as "after" says; the count is the caller's and is
// not checked against the hashes.
QString GitRequest::commitRange(qsizetype count, const QString& olderHash, const QString& newerHash) {
    return QStringLiteral("the ") + QString::number(count) + QStringLiteral(" commits after ") +
           olderHash.left(7) + QStringLiteral(" up to ") + newerHash.left(7);
}

QString GitRequest::applyCommits(CommitOperation operation, const QString& what, bool oneMerge,
                                 const std::optional<QString>& branch, const QString& worktree,
                                 const std::optional<QStringList>& conflicts) {
    const bool revert = operation == CommitOperation::revert;
    // Git cannot revert a merge without knowing which parent to keep as the main line, so the
    // request names the first. For a cherry-pick oneMerge has no effect.
    const QString mergeSentence =
        revert && oneMerge
            ? QStringLiteral(" It is a merge commit: undo what it brought in, keeping its first parent.")
            : QString();
    return AgentRequest::sanitized(
        (revert ? QStringLiteral("Please revert ") : QStringLiteral("Please cherry-pick ")) + what +
        QLatin1Char(' ') + CommitOperations::placeWord(operation) + QLatin1Char(' ') +
        branch.value_or(QStringLiteral("HEAD")) + worktreeClause(worktree) + mergeSentence +
        conflictSentence(conflicts) + QStringLiteral(" Commit it when it is done, and do not push.\n"));
}

// An absent branch reads "detached" here, not "HEAD". The message keeps its line feeds and tabs,
// but other controls are removed: of a colour code such as "\x1b[31m" the characters "[31m"
// remain.
QString GitRequest::pullFailure(const std::optional<QString>& branch, const QString& worktree,
                                const QString& message) {
    return AgentRequest::sanitized(
        QStringLiteral("`git pull --ff-only` failed in the worktree at ") +
        abbreviatingHome(worktree, QDir::homePath()) + QStringLiteral(" (branch ") +
        branch.value_or(QStringLiteral("detached")) + QStringLiteral("):\n\n") + message +
        QStringLiteral("\n\nPlease look at the situation and bring the branch up to date with its upstream. "
                       "If there are conflicts, resolve them and tell me what you decided."));
}

} // namespace corvask
