#pragma once

// The fields of RepositoryModel, for its own source files only.

#include "app/model/assign_changed.h"
#include "app/model/draft_note.h"
#include "app/model/file_fingerprints.h"
#include "app/model/hunk_edit.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/repository_model.h"
#include "app/model/resolved_notes.h"
#include "app/model/round_view.h"
#include "app/model/turn_queue.h"
#include "kit/git/commit_summary.h"
#include "kit/git/diff_scope.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_changes.h"
#include "kit/git/file_syntax.h"
#include "kit/git/line_ref.h"
#include "kit/git/untracked_reads.h"
#include "kit/git/worktree.h"
#include "kit/history/bisect_status.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/conflict_text.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_progress.h"
#include "kit/process/folder_anchor.h"
#include "kit/review/discard_record.h"
#include "kit/review/review_record.h"
#include "kit/review/review_store.h"

#include <coroutine>

namespace corvask {

class HistoryModel;
class OperationStatus;

struct RepositoryState::State {
    State(const QUrl& root, WatcherFactory watcherFactory);

    const QUrl root;
    const WatcherFactory watcherFactory;
    QList<Worktree> worktrees;
    QString selectedPath;
    QList<FileChanges> changes;
    FileFingerprints fingerprints;
    QSet<QString> generatedFiles;
    QList<CommitSummary> commits;
    qint64 stashCount = 0;
    std::optional<PendingOperation> pendingOperation;
    ConflictSides conflictSides{QStringLiteral("HEAD"), QStringLiteral("theirs")};
    QMap<QString, ConflictText> conflictTexts;
    bool canUndoLastCommit = false;
    std::optional<QString> branch;
    Repository::Tracking tracking;
    QStringList branches;
    QStringList remoteNames;
    std::optional<BisectStatus> bisect;
    bool usesLFS = false;
    std::optional<QString> defaultBase;
    bool isLoading = false;
    bool hasLoaded = false;
    std::optional<QString> pendingWorktree;
    bool changesAreCurrent = false;
    // The model's operations by subject, which the state hands to the views.
    ReviewOperations* reviewOperations = nullptr;
    BranchOperations* branchOperations = nullptr;
    WorktreeOperations* worktreeOperations = nullptr;
    HistoryOperations* historyOperations = nullptr;
    // Children of the model.
    HistoryModel* history = nullptr;
    WindowPresentation* presentation = nullptr;
    OperationStatus* status = nullptr;
    ReviewState* reviewState = nullptr;
    // Shared with a save running on the pool, which may outlive the model.
    std::shared_ptr<ReviewStore> store;
    bool recordUnsaved = false;
    bool savingRecord = false;
    // The record as the file held it when this instance last read or wrote it, and the number of
    // changes made to `record`: what the next save joins with another instance's writes.
    ReviewRecord recordBase;
    quint64 recordChanges = 0;
    std::optional<QString> saveError;
    Watcher watcher{nullptr, [](void*) {}};
    // Each worktree loaded, held by identity: a folder moved while open can say where it went.
    QHash<QString, FolderAnchor> anchors;
    // What the last load made of the untracked files, shared with the load running on the pool.
    std::shared_ptr<UntrackedReads> untrackedReads = std::make_shared<UntrackedReads>();
    std::optional<quint64> refreshLoop;
    bool refreshRequested = false;
    bool loadedOnce = false; // a load has started
    std::optional<QSet<QString>> remoteTags;
    std::optional<RebaseProgress> rebaseProgress;
    std::unique_ptr<SessionAccess> sessions;
    // The highlighting pass started last.
    quint64 syntaxGeneration = 0;
    // Recordings of rounds take turns per worktree path.
    TurnQueue roundTurns;

    // The upstream tip that the incoming commits last read, which a force push leases.
    struct SeenUpstream {
        QString worktree;
        QString upstream;
        QString tip;
    };
    std::optional<SeenUpstream> seenUpstream;
    std::shared_ptr<FileChooser> fileChooser; // none: the desktop's dialogs

    // Refresh loops are numbered; callers wait here for the end of the loop they joined.
    quint64 refreshLoopsStarted = 0;
    QList<std::coroutine_handle<>> refreshWaiters;
};

} // namespace corvask
