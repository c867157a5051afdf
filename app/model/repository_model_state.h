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
#include "kit/git/diff_scope.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_changes.h"
#include "kit/git/file_syntax.h"
#include "kit/git/line_ref.h"
#include "kit/git/untracked_reads.h"
#include "kit/git/worktree.h"
#include "kit/process/folder_anchor.h"
#include "kit/review/discard_record.h"
#include "kit/review/review_record.h"
#include "kit/review/review_store.h"

#include <QFuture>

#include <coroutine>

namespace corvask {

class BranchState;
class HistoryModel;
class HistoryState;
class OperationStatus;

struct RepositoryState::State {
    // The model's operations by subject, which the state hands to the views.
    ReviewOperations* reviewOperations = nullptr;
    BranchOperations* branchOperations = nullptr;
    WorktreeOperations* worktreeOperations = nullptr;
    HistoryOperations* historyOperations = nullptr;
    BranchState* branchState = nullptr;
    HistoryState* historyState = nullptr;
    WorktreeState* worktreeState = nullptr;
    ReviewState* reviewState = nullptr;
    // Shared with a save running on the pool, which may outlive the model.
    std::shared_ptr<ReviewStore> store;
    std::optional<QFuture<ReviewRecord>> recordRead; // until start() takes the record in
    bool recordUnsaved = false;
    bool savingRecord = false;
    // The record as the file held it when this instance last read or wrote it, and the number of
    // changes made to `record`: what the next save joins with another instance's writes.
    ReviewRecord recordBase;
    quint64 recordChanges = 0;
    std::optional<QString> saveError;
    std::unique_ptr<SessionAccess> sessions;
    // The highlighting pass started last.
    quint64 syntaxGeneration = 0;
};

} // namespace corvask
