/*
 * Previews, runs and aborts a cherry-pick or revert of a commit span, and tells which git
 * operation the repository is stopped in. The preview pairs a numstat diff of the span with the
 * conflicts of a trial merge against HEAD. Running the span either lets git commit each revision
 * or gathers the changes in the index, which one closing commit then takes if a message was given.
 * A stopped operation is recognised by the state git itself leaves behind.
 */
#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/history/commit.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/commit_span.h"
#include "kit/history/merge_tree.h"
#include "kit/history/pending_operation.h"

namespace corvask {

namespace {

// False covers both a ref that is absent and a git call that failed; callers cannot tell the two
// apart.
bool refExists(const Git& git, const QString& ref) {
    try {
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--quiet"), QStringLiteral("--verify"), ref});
        return true;
    } catch (...) {
        return false;
    }
}

// git exits with status 1 when the index differs from HEAD.
bool hasStagedChanges(const Git& git) {
    try {
        git.run({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--quiet")});
        return false;
    } catch (const GitError& error) {
        if (error.status == 1) return true;
        // Another status is a real failure; reading it as "nothing staged" would let perform go on
        // to commit.
        throw;
    }
}

} // namespace

CommitOperationPreview Repository::commitOperationPreview(CommitOperation operation,
                                                          const CommitSpan& span) const {
    CommitOperationPreview preview;
    // Without rename detection a moved file is listed as one deletion and one addition, so each
    // line holds a single plain path.
    const QString numstat =
        git.run({QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("--no-renames"),
                 GitArguments::endOfOptions(), span.start, span.end, QStringLiteral("--")});
    for (const QStringView line : QStringView(numstat).tokenize(u'\n', Qt::SkipEmptyParts))
        if (std::optional<ChangedFile> file = ChangedFile::fromNumstat(line, operation))
            preview.files.append(*file);
    // A cherry-pick applies start→end onto HEAD; a revert applies end→start.
    if (operation == CommitOperation::cherryPick)
        preview.conflicts = MergeTree::conflicts(git, span.start, QStringLiteral("HEAD"), span.end);
    else
        preview.conflicts = MergeTree::conflicts(git, span.end, QStringLiteral("HEAD"), span.start);
    return preview;
}

void Repository::perform(CommitOperation operation, const CommitSpan& span, bool commit,
                         const std::optional<QString>& message) const {
    // The closing commit takes the whole index, so staged work of the user's would go into it; git
    // refuses a committing pick or revert over staged work for the same reason.
    if (commit && message && hasStagedChanges(git))
        throw PlainError(
            QStringLiteral("There are staged changes, which would go into the same commit. Commit or "
                           "unstage them first; nothing changed."));
    QStringList arguments{CommitOperations::verb(operation)};
    const bool commitEach = commit && !message;
    // With three revisions, commit without a message makes three commits, while commit with a
    // message makes one. "-x" notes the source hash in each picked commit's message; "--no-edit"
    // keeps revert from opening an editor.
    if (commitEach)
        arguments << (operation == CommitOperation::revert ? QStringLiteral("--no-edit")
                                                           : QStringLiteral("-x"));
    else {
        arguments << QStringLiteral("--no-commit");
        if (operation == CommitOperation::revert) arguments << QStringLiteral("--no-edit");
    }
    // Git refuses to pick or revert a merge unless told which parent to diff against; 1 is the
    // branch that was merged into.
    if (span.isMerge) arguments << QStringLiteral("-m") << QStringLiteral("1");
    // cherry-pick and revert read a revision starting with "-" as an option even after --end-of-options.
    for (const QString& revision : span.revisions)
        arguments << GitArguments::revision(git, revision);
    // A conflict makes git exit with an error, so this throws and the closing commit below is not
    // reached.
    git.run(arguments);
    if (commit && message) git.run({QStringLiteral("commit"), QStringLiteral("-m"), *message});
}

std::optional<PendingOperation> Repository::pendingOperation() const {
    // Asked first because a rebase stopped on a conflict can leave CHERRY_PICK_HEAD too, and would
    // otherwise be reported as a cherry-pick.
    if (rebaseState()) return PendingOperation::rebase();
    const std::pair<const char16_t*, PendingOperation> heads[] = {
        {u"MERGE_HEAD", PendingOperation::merge()},
        {u"REVERT_HEAD", PendingOperation::commit(CommitOperation::revert)},
        {u"CHERRY_PICK_HEAD", PendingOperation::commit(CommitOperation::cherryPick)},
    };
    for (const auto& [ref, operation] : heads)
        if (refExists(git, QString::fromUtf16(ref))) return operation;
    return std::nullopt;
}

void Repository::abortOperation(CommitOperation operation) const {
    git.run({CommitOperations::verb(operation), QStringLiteral("--abort")});
}

} // namespace corvask
