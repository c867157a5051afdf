/*
 * Discards unstaged changes and can put them back. An untracked file goes to the Trash without a
 * record. A tracked one passes through discardLines or discardWholeFile, and both hand a
 * DiscardRecord to keepDiscard, which undoDiscard later reads to restore the change. The record is
 * dropped only once the restore has succeeded or the user forgets it.
 */
#include "app/model/repository_model.h"

#include "app/model/git_pool.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/patch_builder.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace corvask {

// Absent lines mean the whole file.
QCoro::Task<> RepositoryModel::discard(FileChanges file, std::optional<QSet<LineRef>> lines) {
    // Nothing is touched while an agent may be writing to the same files.
    if (m_reviewState->isAgentWorking()) {
        setErrorMessage(
            QString::fromUtf8("An agent is working in this worktree. Discard when it has finished."));
        co_return;
    }
    const QString path = file.path();
    if (file.isUntracked) {
        // Three cases count as the whole file: no lines given, no unstaged part, or a set equal to
        // all its lines. With 3 lines in the file, choosing 2 is refused and choosing 3 goes on.
        const bool wholeFile = !lines || !file.unstaged || *lines == PatchBuilder::allLines(*file.unstaged);
        if (!wholeFile) {
            setErrorMessage(path +
                            QString::fromUtf8(" is not tracked yet, so there is no earlier version to put "
                                              "back for single lines. Discard the whole file, or edit it."));
            co_return;
        }
        // The Trash keeps the file, so no record is made. The move may copy across disks: the pool
        // does it, and answers why it failed.
        auto trashing = onGitPool(this, [file = m_worktreeState->selectedPath() + QLatin1Char('/') + path] {
            QFile untracked(file);
            // An empty optional means the move worked; otherwise it carries the reason.
            return untracked.moveToTrash() ? std::optional<QString>() : untracked.errorString();
        });
        const std::optional<QString> failure = co_await trashing;
        // This path does not go through runOperationSteps, so it asks for the refresh itself,
        // after a failed move as well.
        QCoro::Task<> refreshing = refresh();
        co_await refreshing;
        if (!failure)
            setNotice(QString::fromUtf8("Moved ") + path + QString::fromUtf8(" to the Trash."));
        else
            setErrorMessage(*failure);
        co_return;
    }
    const QString label = QString::fromUtf8("Discard");
    if (!lines && file.unstaged && file.unstaged->hunks.isEmpty()) {
        // A change without lines, such as a mode or a binary file, goes whole; the selection stays.
        QCoro::Task<bool> running = runOperationSteps(label, [this, file](Repository repository) {
            return discardWholeFile(std::move(repository), file);
        });
        co_await running;
        co_return;
    }
    // The steps are a coroutine that takes its arguments by value, so they stay alive in its own
    // frame while it is suspended.
    QCoro::Task<bool> running = runOperationSteps(label, [this, file, lines](Repository repository) {
        return discardLines(std::move(repository), file, lines);
    });
    co_await running;
    dropSelection(PartKey{path, DiffPart::unstaged});
}

// The record names the worktree the discard ran in, even when another one was selected meanwhile.
QCoro::Task<> RepositoryModel::discardLines(Repository repository, FileChanges file,
                                            std::optional<QSet<LineRef>> lines) {
    auto discarding =
        onGitPool(this, [repository, file, lines] { return repository.discardLines(file, lines); });
    const std::optional<QString> patch = co_await discarding;
    // No patch came back, so there is nothing an undo could apply and no record is made.
    if (!patch) co_return;
    keepDiscard(DiscardRecord::lineDiscard(repository.directory(), file.path(), *patch));
}

// Used for a change without lines, which has no patch to keep. The record holds the two blob
// values instead, and restoreDiscard passes them to restoreFile.
QCoro::Task<> RepositoryModel::discardWholeFile(Repository repository, FileChanges file) {
    auto discarding = onGitPool(this, [repository, file] { return repository.discardFile(file); });
    const Repository::DiscardedFile discarded = co_await discarding;
    keepDiscard(DiscardRecord::wholeFileDiscard(repository.directory(), file.path(), discarded.blob,
                                                discarded.leftBlob));
}

// The record goes both into the list and into the last discard, and undoDiscard has to clear both.
// Saving comes after the two are set.
void RepositoryModel::keepDiscard(const DiscardRecord& record) {
    m_reviewState->editedRecord().discards.append(record);
    m_reviewState->setLastDiscard(record);
    saveRecord();
}

// Runs in the worktree named by the record, which need not be the selected one. The record is
// taken by value, so removing the kept one from the list cannot pull it away.
QCoro::Task<> RepositoryModel::undoDiscard(DiscardRecord record) {
    QCoro::Task<std::optional<QString>> running = runLabelled(
        QString::fromUtf8("Undo discard"), record.worktree,
        [this, record](Repository repository) { return restoreDiscard(std::move(repository), record); });
    const std::optional<QString> failure = co_await running;
    if (failure) {
        // Whatever git said, the record stays for a later try.
        setErrorMessage(
            *failure +
            QString::fromUtf8("\n\nThe file changed since the discard, so the change no longer fits. It "
                              "is kept under Discarded; ask an agent to reapply it, or restore it once "
                              "the file is back as it was."));
        clearOperation();
        co_return;
    }
    clearOperation();
    // Matched by id, since two discards may share a path.
    m_reviewState->editedRecord().discards.removeIf(
        [&record](const DiscardRecord& kept) { return kept.id == record.id; });
    // After discards A and B, undoing A leaves B as the last discard, while undoing B clears it.
    if (m_reviewState->lastDiscard() && m_reviewState->lastDiscard()->id == record.id)
        m_reviewState->setLastDiscard(std::nullopt);
    saveRecord();
}

QCoro::Task<> RepositoryModel::restoreDiscard(Repository repository, DiscardRecord record) {
    QCoro::Task<> restoring = callOnPool(std::move(repository), [record](const Repository& worktree) {
        // A record without the flag is treated as a line discard and restored from its patch.
        if (record.wholeFile.value_or(false))
            worktree.restoreFile(record.path, record.blob, record.leftBlob);
        else
            worktree.restoreLines(record.patch);
    });
    co_await restoring;
}

// Drops the records of the selected worktree only; those of other worktrees stay in the list.
void RepositoryModel::forgetDiscards() {
    m_reviewState->editedRecord().discards.removeIf(
        [this](const DiscardRecord& record) { return record.worktree == m_worktreeState->selectedPath(); });
    saveRecord();
}

} // namespace corvask
