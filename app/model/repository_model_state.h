#pragma once

// The fields of RepositoryModel, for its own source files only.

#include "app/model/assign_changed.h"
#include "app/model/draft_note.h"
#include "app/model/hunk_edit.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/repository_model.h"
#include "app/model/resolved_notes.h"
#include "app/model/round_view.h"
#include "app/model/turn_queue.h"
#include "app/model/worktree_state.h"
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
    ReviewRecord record;
    RoundView roundView = RoundView::all();
    bool isReviewing = false;
    std::optional<DiscardRecord> lastDiscard;
    std::optional<ResolvedNotes> lastResolved;
    QHash<PartKey, QSet<LineRef>> selection;
    QHash<PartKey, QString> selectionMarks;
    QString commitMessage;
    bool amend = false;
    std::optional<DraftNote> draftNote;
    std::optional<QString> focusedFile;
    std::optional<QUuid> focusedNote;
    std::optional<HunkStop> hunkTarget;
    std::optional<HunkStop> focusedHunk;
    // The model's operations by subject, which the state hands to the views.
    ReviewOperations* reviewOperations = nullptr;
    BranchOperations* branchOperations = nullptr;
    WorktreeOperations* worktreeOperations = nullptr;
    HistoryOperations* historyOperations = nullptr;
    WorktreeState* worktreeState = nullptr;
    // Shared with a save running on the pool, which may outlive the model.
    std::shared_ptr<ReviewStore> store;
    bool recordUnsaved = false;
    bool savingRecord = false;
    // The record as the file held it when this instance last read or wrote it, and the number of
    // changes made to `record`: what the next save joins with another instance's writes.
    ReviewRecord recordBase;
    quint64 recordChanges = 0;
    std::optional<QString> saveError;
    QHash<PartKey, DiffSyntax> syntax;
    QHash<QString, FileSyntax> syntaxCache;
    bool ignoresWhitespace = false;
    std::optional<HunkEdit> hunkEdit;
    std::optional<QSet<QString>> remoteTags;
    std::optional<RebaseProgress> rebaseProgress;
    std::unique_ptr<SessionAccess> sessions;
    // The highlighting pass started last, and the versions parsed so far.
    quint64 syntaxGeneration = 0;
    quint64 syntaxParses = 0;

    // The upstream tip that the incoming commits last read, which a force push leases.
    struct SeenUpstream {
        QString worktree;
        QString upstream;
        QString tip;
    };
    std::optional<SeenUpstream> seenUpstream;
};

} // namespace corvask
