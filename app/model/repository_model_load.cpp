#include "app/model/repository_model_state.h"

#include "app/model/conflict_file.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/operation_failure_message.h"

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

} // namespace

QCoro::Task<> RepositoryModel::load() {
    setIsLoading(true);
    const QString worktree = d->selectedPath;
    const DiffScope scope = this->scope();
    const RoundView view = d->roundView;
    const bool hadChanges = scope == DiffScope::uncommitted && !d->changes.isEmpty();
    const std::optional<QString> oldHead = headOf(worktree);
    Repository repository(worktree);
    repository.ignoresWhitespace = d->ignoresWhitespace;

    // Each pool call is a named awaitable: GCC 12 mishandles temporaries that live across a co_await.
    auto changesRead = onGitPool(this, [repository, view, scope, base = base()] {
        if (const Round* round = view.round()) return repository.changesSinceTree(round->tree);
        if (const CommitSummary* commit = view.commit()) return repository.changesSinceTree(commit->hash);
        return repository.changes(scope, base);
    });
    QList<FileChanges> changes;
    std::optional<QString> failure;
    try {
        changes = co_await changesRead;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (failure) {
        setErrorMessage(failure);
        d->loadError = failure;
        setIsLoading(false);
        co_return;
    }
    // A message left by an earlier failed load goes; an operation's stays.
    if (d->errorMessage && d->errorMessage == d->loadError) setErrorMessage(std::nullopt);
    d->loadError.reset();

    QStringList paths;
    paths.reserve(changes.size());
    for (const FileChanges& file : changes)
        paths.append(file.path());
    auto generatedRead =
        onGitPool(this, orEmpty([repository, paths] { return repository.generatedFiles(paths); }));
    const QSet<QString> generated = co_await generatedRead;

    // The one staleness check: whatever changes after it, the refresh it asked for corrects.
    if (d->selectedPath != worktree || this->scope() != scope || d->roundView != view) {
        setIsLoading(false);
        co_return;
    }
    setChanges(changes);
    setGeneratedFiles(generated);
    setChangesAreCurrent(true);
    highlightSyntax(d->changes);

    QList<CommitSummary> commits;
    const std::optional<QString> base = this->base();
    if (scope == DiffScope::branch && !view.round() && base) {
        auto commitsRead = onGitPool(
            this, orEmpty([repository, base = *base] { return repository.commitsAhead(base, commitLimit); }));
        commits = co_await commitsRead;
    }
    setCommits(commits);
    auto branchRead = onGitPool(this, orEmpty([repository] { return repository.currentBranch(); }));
    const std::optional<QString> branch = co_await branchRead;
    setBranch(branch);
    auto trackingRead = onGitPool(this, orEmpty([repository] { return repository.tracking(); }));
    const Repository::Tracking tracking = co_await trackingRead;
    setTracking(tracking);
    auto stashRead = onGitPool(this, orEmpty([repository] { return repository.stashCount(); }));
    const int stashCount = co_await stashRead;
    setStashCount(stashCount);
    auto remotesRead = onGitPool(this, orEmpty([repository] { return repository.remoteNames(); }));
    const QStringList remoteNames = co_await remotesRead;
    setRemoteNames(remoteNames);
    auto bisectRead = onGitPool(this, orEmpty([repository] { return repository.bisectStatus(); }));
    const std::optional<BisectStatus> bisect = co_await bisectRead;
    setBisect(bisect);
    auto lfsRead = onGitPool(this, orEmpty([repository] { return repository.usesLFS(); }));
    const bool usesLFS = co_await lfsRead;
    setUsesLFS(usesLFS);
    auto pendingRead = onGitPool(this, orEmpty([repository] { return repository.pendingOperation(); }));
    const std::optional<PendingOperation> pending = co_await pendingRead;
    setPendingOperation(pending);
    std::optional<RebaseProgress> progress;
    if (pending && pending->kind() == PendingOperation::Kind::rebase) {
        auto progressRead = onGitPool(this, orEmpty([repository] { return repository.rebaseProgress(); }));
        progress = co_await progressRead;
    }
    setRebaseProgress(progress);
    QCoro::Task<> conflictsRead = loadConflicts(changes, repository);
    co_await conflictsRead;
    auto parentRead = onGitPool(this, orEmpty([repository] { return repository.canUndoLastCommit(); }));
    const bool hasParent = co_await parentRead;
    // A commit already on the upstream is never offered for undo.
    setCanUndoLastCommit(hasParent && (!d->tracking.upstream || d->tracking.ahead > 0));
    QCoro::Task<> worktreesRead = reloadWorktrees();
    co_await worktreesRead;

    QHash<PartKey, QSet<LineRef>> selection;
    for (auto it = d->selection.cbegin(); it != d->selection.cend(); ++it)
        if (selectionIsCurrent(it.key())) selection.insert(it.key(), it.value());
    setSelection(selection);
    QHash<PartKey, QString> marks;
    for (auto it = d->selectionMarks.cbegin(); it != d->selectionMarks.cend(); ++it)
        if (d->selection.contains(it.key())) marks.insert(it.key(), it.value());
    setSelectionMarks(marks);

    if (d->isReviewing && d->showsHistory) {
        QCoro::Task<> historyRead = loadHistory();
        co_await historyRead;
    }

    if (hadChanges && d->changes.isEmpty() && scope == DiffScope::uncommitted &&
        headOf(d->selectedPath) != oldHead)
        setNotice(QString::fromUtf8("A commit was created. Switch to Branch to keep reading the work."));
    setIsLoading(false);
}

QCoro::Task<> RepositoryModel::loadConflicts(QList<FileChanges> changes, Repository repository) {
    QList<ConflictedFile> records;
    for (const FileChanges& file : changes)
        if (file.conflict) records.append(*file.conflict);
    if (records.isEmpty()) {
        // The sides keep the labels of the last conflict seen.
        setConflictTexts({});
        co_return;
    }
    auto sidesRead = onGitPool(
        this, [repository, pending = d->pendingOperation] { return repository.conflictSides(pending); });
    const ConflictSides sides = co_await sidesRead;
    setConflictSides(sides);
    // On the pool and bounded: a conflicted file is repository content, and may be a FIFO or huge.
    auto textsRead =
        onGitPool(this, [folder = d->selectedPath, records] { return readConflictTexts(folder, records); });
    const QMap<QString, ConflictText> texts = co_await textsRead;
    setConflictTexts(texts);
}

QCoro::Task<> RepositoryModel::loadHistory() {
    Repository repository(d->selectedPath);
    repository.ignoresWhitespace = d->ignoresWhitespace;
    QCoro::Task<> loading = d->history->load(repository, d->selectedPath, base());
    co_await loading;
}

bool RepositoryModel::selectionIsCurrent(const PartKey& key) const {
    const auto file = std::find_if(d->changes.cbegin(), d->changes.cend(),
                                   [&](const FileChanges& entry) { return entry.path() == key.path; });
    if (file == d->changes.cend()) return false;
    const auto mark = d->selectionMarks.constFind(key);
    return mark != d->selectionMarks.cend() && *mark == partFingerprint(*file, key.part);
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
