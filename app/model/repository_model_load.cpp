#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/conflict_file.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/operation_failure_message.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/process/child_process.h"

namespace corvask {

namespace {

constexpr int commitLimit = 30;

// The parsed text of every conflicted file with both sides that can be read and is UTF-8.
QMap<QString, ConflictText> readConflictTexts(const QString& folder, const QList<ConflictedFile>& records) {
    QMap<QString, ConflictText> texts;
    for (const ConflictedFile& record : records) {
        if (!record.bothExist()) continue;
        if (std::optional<ConflictText> text = readConflictText(folder, record.path))
            texts.insert(record.path, *text);
    }
    return texts;
}

// Stores the value when it differs from the stored one and keeps its signal for later.
template <typename T, typename U, typename Signal>
void assignQuietly(T& field, U&& value, std::type_identity_t<Signal> changed, QList<Signal>& changedFields) {
    if (field == value) return;
    field = std::forward<U>(value);
    changedFields.append(changed);
}

// The same for a field of one of the model's subjects, which sends the signal itself.
template <typename Subject, typename T, typename U>
void assignQuietly(Subject* subject, T& field, U&& value, void (Subject::*changed)(),
                   QList<std::function<void()>>& changedFields) {
    if (field == value) return;
    field = std::forward<U>(value);
    changedFields.append([subject, changed] { Q_EMIT(subject->*changed)(); });
}

} // namespace

// What one load read of the selected worktree, published in one step.
struct RepositoryModel::Snapshot {
    QList<FileChanges> changes;
    QSet<QString> generatedFiles;
    QList<CommitSummary> commits;
    std::optional<QString> branch;
    Repository::Tracking tracking;
    qint64 stashCount = 0;
    QStringList remoteNames;
    std::optional<BisectStatus> bisect;
    bool usesLFS = false;
    std::optional<PendingOperation> pendingOperation;
    std::optional<RebaseProgress> rebaseProgress;
    // Absent without conflicts: the sides keep the labels of the last conflict seen.
    std::optional<ConflictSides> conflictSides;
    QMap<QString, ConflictText> conflictTexts;
    bool canUndoLastCommit = false;
    QList<Worktree> worktrees;
    // Worked out beside the reads, so that no paint hashes or counts a diff.
    FileSummaries summaries;
    // Absent: the notice stays as it is.
    std::optional<QString> notice;
};

RepositoryModel::Snapshot RepositoryModel::readFacts(const Repository& repository, const QString& root,
                                                     std::optional<QString> commitsBase) {
    Snapshot read;
    if (commitsBase)
        read.commits = orEmpty([&] { return repository.commitsAhead(*commitsBase, commitLimit); })();
    read.branch = orEmpty([&] { return repository.currentBranch(); })();
    read.tracking = orEmpty([&] { return repository.tracking(); })();
    read.stashCount = orEmpty([&] { return repository.stashCount(); })();
    read.remoteNames = orEmpty([&] { return repository.remoteNames(); })();
    read.bisect = orEmpty([&] { return repository.bisectStatus(); })();
    read.usesLFS = orEmpty([&] { return repository.usesLFS(); })();
    read.pendingOperation = orEmpty([&] { return repository.pendingOperation(); })();
    if (read.pendingOperation && read.pendingOperation->kind() == PendingOperation::Kind::rebase)
        read.rebaseProgress = orEmpty([&] { return repository.rebaseProgress(); })();
    const bool hasParent = orEmpty([&] { return repository.canUndoLastCommit(); })();
    // A commit already on the upstream is never offered for undo.
    read.canUndoLastCommit = hasParent && (!read.tracking.upstream || read.tracking.ahead > 0);
    read.worktrees = listWorktrees(root);
    return read;
}

RepositoryModel::Snapshot RepositoryModel::readSnapshot(const Repository& repository,
                                                        QList<FileChanges> changes, Snapshot facts) {
    Snapshot read = std::move(facts);
    QStringList paths;
    paths.reserve(changes.size());
    QList<ConflictedFile> conflicts;
    for (const FileChanges& file : changes) {
        paths.append(file.path());
        if (file.conflict) conflicts.append(*file.conflict);
    }
    read.changes = std::move(changes);
    read.generatedFiles = orEmpty([&] { return repository.generatedFiles(paths); })();
    if (!conflicts.isEmpty()) {
        read.conflictSides = orEmpty(
            [&] { return std::optional<ConflictSides>(repository.conflictSides(read.pendingOperation)); })();
        // Bounded: a conflicted file is repository content, and may be a FIFO or huge.
        read.conflictTexts = readConflictTexts(repository.directory(), conflicts);
    }
    return read;
}

QCoro::Task<> RepositoryModel::load() {
    m_changesState->setIsLoading(true);
    const QString worktree = m_worktreeState->selectedPath();
    const DiffScope scope = m_reviewState->scope();
    const RoundView view = m_reviewState->roundView();
    const bool hadChanges = scope == DiffScope::uncommitted && !m_changesState->changes().isEmpty();
    const std::optional<QString> oldHead = headOf(worktree);
    const std::optional<QString> base = m_reviewState->base();
    // The first load reads what any history shown before it read; a later one, what changed since.
    const quint64 historyReloads = std::exchange(m_loadedOnce, true) ? m_history->reloadsStarted() : 0;
    Repository repository(worktree);
    repository.ignoresWhitespace = m_reviewState->ignoresWhitespace();
    repository.untrackedReads = m_untrackedReads;

    // Each pool call is a named awaitable: GCC 12 mishandles temporaries that live across a co_await.
    // The branch, its upstream, the worktrees and the rest are read beside the changes, which take
    // longest in a large tree.
    const std::optional<QString> commitsBase =
        scope == DiffScope::branch && !view.round() ? base : std::optional<QString>();
    auto factsRead = onGitPool(this, [repository, root = m_worktreeState->rootPath(), commitsBase] {
        return readFacts(repository, root, commitsBase);
    });
    if (!m_anchors.contains(worktree)) m_anchors.insert(worktree, FolderAnchor(worktree));
    const auto isStale = [this, worktree, scope, view] {
        return m_worktreeState->selectedPath() != worktree || m_reviewState->scope() != scope ||
               m_reviewState->roundView() != view;
    };
    // A worktree that shows no list yet lists its names first, and then reads their lines: a status
    // takes a fraction of what reading every changed line does, and the lines read beside it would
    // slow it down. The list shows without counts meanwhile.
    std::optional<ChangedNamesAhead> ahead = std::exchange(m_namesAhead, std::nullopt);
    bool namesListed = false;
    if (scope == DiffScope::uncommitted && view.isAll() && !m_changesState->changesAreCurrent() &&
        m_changesState->changes().isEmpty()) {
        PoolCall<QList<FileChanges>> namesRead =
            ahead && ahead->worktree == worktree
                ? PoolCall<QList<FileChanges>>(ahead->names, this, true)
                : onGitPool(this, [repository] { return repository.changedNames(); });
        // The branch is named beside the list, not left to the rest of the facts that come with its lines.
        auto branchRead = onGitPool(this, [repository] { return repository.currentBranch(); });
        try {
            QList<FileChanges> names = co_await namesRead;
            if (isStale()) {
                m_changesState->setIsLoading(false);
                co_return;
            }
            publishNames(std::move(names));
            namesListed = true;
            const std::optional<QString> branch = co_await branchRead;
            if (!isStale()) m_branchState->setBranch(branch);
        } catch (const std::exception&) {
            // A status that failed leaves it to the read of the lines to tell why.
        }
    }
    auto changesRead = onGitPool(this, [repository, view, scope, base, anchor = m_anchors.value(worktree)] {
        try {
            if (const Round* round = view.round()) return repository.changesSinceTree(round->tree);
            if (const CommitSummary* commit = view.commit()) return repository.changesSinceTree(commit->hash);
            return repository.changes(scope, base);
        } catch (const LaunchError& error) {
            const std::optional<QString> now = anchor.currentPath();
            if (error.missingFolder().isEmpty() || !now || *now == error.missingFolder()) throw;
            throw LaunchError::folderGone(error.missingFolder(), now);
        }
    });
    QList<FileChanges> changes;
    std::optional<QString> failure;
    try {
        changes = co_await changesRead;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (failure) {
        // Names whose lines cannot be read go, so the window shows the failure as any failed load does.
        if (namesListed) {
            m_changesState->setChanges({});
            m_changesState->setChangesAreCurrent(false);
        }
        setErrorMessage(failure);
        setLoadError(failure);
        m_changesState->setIsLoading(false);
        co_return;
    }

    Snapshot facts = co_await factsRead;
    auto rest = onGitPool(this, [repository, changes, facts, shown = m_changesState->changes()] {
        Snapshot read = readSnapshot(repository, changes, facts);
        // An unchanged diff keeps the shown data, so publishing compares it by identity and the
        // GUI thread never walks a large diff to find it equal.
        if (read.changes == shown) read.changes = shown;
        read.summaries = FileSummaries::madeFor(read.changes);
        return read;
    });
    Snapshot snapshot = co_await rest;

    // The one staleness check of what is published whole: whatever changes after it, the refresh it
    // asked for corrects.
    if (isStale()) {
        m_changesState->setIsLoading(false);
        co_return;
    }
    const auto head = std::find_if(snapshot.worktrees.cbegin(), snapshot.worktrees.cend(),
                                   [&](const Worktree& listed) { return listed.path == worktree; });
    const std::optional<QString> newHead = head == snapshot.worktrees.cend() ? std::nullopt : head->head;
    if (hadChanges && snapshot.changes.isEmpty() && newHead != oldHead)
        snapshot.notice =
            QString::fromUtf8("A commit was created. Switch to Branch to keep reading the work.");
    publish(std::move(snapshot));
    highlightSyntax(m_changesState->changes());

    // A history reload of this worktree and base started since reads the repository as this load
    // found it, at least: a second walk of the same log would only double the cost of the first.
    const bool historyIsCurrent = m_history->reloadsStarted() != historyReloads &&
                                  m_history->worktree() == worktree && m_history->base() == base;
    if (m_reviewState->isReviewing() && m_presentation->showsHistory() && !historyIsCurrent) {
        QCoro::Task<> historyRead = loadHistory();
        co_await historyRead;
    }
    m_changesState->setIsLoading(false);
}

void RepositoryModel::publish(Snapshot snapshot) {
    QList<std::function<void()>> subjectsChanged;
    HistoryState* historyState = m_historyState;
    // A message left by an earlier failed load goes; an operation's stays.
    OperationStatus& status = *m_status;
    const bool errorCleared = status.errorMessage() && status.errorMessage() == status.loadError() &&
                              status.assignErrorMessageQuietly(std::nullopt);
    status.setLoadError(std::nullopt);
    ChangesState& changes = *m_changesState;
    changes.setSummaries(std::move(snapshot.summaries));
    const bool changesChanged = changes.assignChangesQuietly(std::move(snapshot.changes));
    const bool generatedFilesChanged =
        changes.assignGeneratedFilesQuietly(std::move(snapshot.generatedFiles));
    const bool changesBecameCurrent = changes.assignChangesAreCurrentQuietly(true);
    assignQuietly(historyState, historyState->m_commits, std::move(snapshot.commits),
                  &HistoryState::commitsChanged, subjectsChanged);
    BranchState& branchState = *m_branchState;
    QList<void (BranchState::*)()> branchSignals;
    assignQuietly(branchState.m_branch, std::move(snapshot.branch), &BranchState::branchChanged,
                  branchSignals);
    assignQuietly(branchState.m_tracking, snapshot.tracking, &BranchState::trackingChanged, branchSignals);
    // Read for the first time, a branch or upstream is told even when it matches the unread default.
    for (const auto& [read, signal] : {std::pair(&branchState.m_branchRead, &BranchState::branchChanged),
                                       std::pair(&branchState.m_trackingRead, &BranchState::trackingChanged)})
        if (!std::exchange(*read, true) && !branchSignals.contains(signal)) branchSignals.append(signal);
    assignQuietly(branchState.m_stashCount, snapshot.stashCount, &BranchState::stashCountChanged,
                  branchSignals);
    assignQuietly(branchState.m_remoteNames, std::move(snapshot.remoteNames),
                  &BranchState::remoteNamesChanged, branchSignals);
    assignQuietly(historyState, historyState->m_bisect, std::move(snapshot.bisect),
                  &HistoryState::bisectChanged, subjectsChanged);
    assignQuietly(branchState.m_usesLFS, snapshot.usesLFS, &BranchState::usesLFSChanged, branchSignals);
    assignQuietly(historyState, historyState->m_pendingOperation, std::move(snapshot.pendingOperation),
                  &HistoryState::pendingOperationChanged, subjectsChanged);
    assignQuietly(historyState, historyState->m_rebaseProgress, std::move(snapshot.rebaseProgress),
                  &HistoryState::rebaseProgressChanged, subjectsChanged);
    if (snapshot.conflictSides)
        assignQuietly(historyState, historyState->m_conflictSides, std::move(*snapshot.conflictSides),
                      &HistoryState::conflictSidesChanged, subjectsChanged);
    assignQuietly(historyState, historyState->m_conflictTexts, std::move(snapshot.conflictTexts),
                  &HistoryState::conflictTextsChanged, subjectsChanged);
    assignQuietly(historyState, historyState->m_canUndoLastCommit, snapshot.canUndoLastCommit,
                  &HistoryState::canUndoLastCommitChanged, subjectsChanged);
    const bool worktreesChanged = m_worktreeState->assignWorktreesQuietly(std::move(snapshot.worktrees));

    // Selections made on a diff that changed since go.
    ReviewState& review = *m_reviewState;
    QHash<PartKey, QSet<LineRef>> selection;
    for (auto it = review.selection().cbegin(); it != review.selection().cend(); ++it)
        if (selectionIsCurrent(it.key())) selection.insert(it.key(), it.value());
    const bool selectionChanged = review.assignSelectionQuietly(std::move(selection));
    QHash<PartKey, QString> marks;
    for (auto it = review.selectionMarks().cbegin(); it != review.selectionMarks().cend(); ++it)
        if (review.selection().contains(it.key())) marks.insert(it.key(), it.value());
    const bool marksChanged = review.assignSelectionMarksQuietly(std::move(marks));
    const bool noticeChanged = snapshot.notice && status.assignNoticeQuietly(std::move(snapshot.notice));

    const bool recordTaken = std::exchange(m_recordUntold, false);

    // Only now that every field holds the new snapshot does anyone hear of it.
    if (errorCleared) Q_EMIT status.errorMessageChanged();
    if (recordTaken) review.tellRecordChanged();
    if (changesChanged) Q_EMIT changes.changesChanged();
    if (generatedFilesChanged) Q_EMIT changes.generatedFilesChanged();
    if (changesBecameCurrent) Q_EMIT changes.changesAreCurrentChanged();
    if (worktreesChanged) Q_EMIT m_worktreeState->worktreesChanged();
    for (const auto signal : std::as_const(branchSignals))
        Q_EMIT(branchState.*signal)();
    for (const std::function<void()>& tell : std::as_const(subjectsChanged))
        tell();
    if (selectionChanged) Q_EMIT review.selectionChanged();
    if (marksChanged) Q_EMIT review.selectionMarksChanged();
    if (noticeChanged) Q_EMIT status.noticeChanged();
}

void RepositoryModel::readChangedNamesAhead() {
    if (m_loadedOnce || m_namesAhead) return;
    m_namesAhead = ChangedNamesAhead::start(m_worktreeState->selectedPath(), m_untrackedReads);
}

void RepositoryModel::takeChangedNamesAhead(ChangedNamesAhead read) {
    if (m_loadedOnce || m_namesAhead || read.worktree != m_worktreeState->selectedPath()) return;
    // Nothing has read the untracked files here yet: the loads go on from what this read made of them.
    m_untrackedReads = read.untrackedReads;
    m_namesAhead = std::move(read);
}

void RepositoryModel::publishNames(QList<FileChanges> names) {
    ChangesState& changes = *m_changesState;
    const bool changesChanged = changes.assignChangesQuietly(std::move(names));
    const bool changesBecameCurrent = changes.assignChangesAreCurrentQuietly(true);
    if (changesChanged) Q_EMIT changes.changesChanged();
    if (changesBecameCurrent) Q_EMIT changes.changesAreCurrentChanged();
}

Repository RepositoryModel::historyRepository() const {
    Repository repository(m_worktreeState->selectedPath());
    repository.ignoresWhitespace = m_reviewState->ignoresWhitespace();
    return repository;
}

QCoro::Task<> RepositoryModel::loadHistory() {
    QCoro::Task<> loading =
        m_history->load(historyRepository(), m_worktreeState->selectedPath(), m_reviewState->base());
    co_await loading;
}

bool RepositoryModel::selectionIsCurrent(const PartKey& key) const {
    const auto file = std::find_if(m_changesState->changes().cbegin(), m_changesState->changes().cend(),
                                   [&](const FileChanges& entry) { return entry.path() == key.path; });
    if (file == m_changesState->changes().cend()) return false;
    const auto mark = m_reviewState->selectionMarks().constFind(key);
    return mark != m_reviewState->selectionMarks().cend() && *mark == partFingerprint(*file, key.part);
}

QString RepositoryModel::partFingerprint(const FileChanges& file, DiffPart part) {
    FileChanges shown = file;
    const bool keepsStaged = part == DiffPart::staged || (part == DiffPart::review && !file.unstaged);
    if (keepsStaged)
        shown.unstaged.reset();
    else
        shown.staged.reset();
    return shown.fingerprint();
}

} // namespace corvask
