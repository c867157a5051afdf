/*
 * Gives access to the parts of a repository's state. The accessors named of() belong to the
 * subjects and operations, and reach the state's private pointers as its friends. Those returning
 * a reference dereference a pointer that starts out null, so they may be called only after the
 * model has made its children.
 */
#include "app/model/repository_state.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/history_operations.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "kit/review/review_store.h"

namespace corvask {

// Just the root and the parent are set here; the pointers keep the null values given in the header
// until the model fills them.
RepositoryState::RepositoryState(const QUrl& root, QObject* parent) : QObject(parent), m_root(root) {}

RepositoryState::~RepositoryState() = default;

SessionAccess* RepositoryState::sessions() const {
    return m_sessions.get();
}

const QUrl& RepositoryState::root() const {
    return m_root;
}

// Dereferences without a check, so the store has to be set before the first call.
ReviewStore& RepositoryState::store() const {
    return *m_store;
}

// A const state still gives a changeable subject, because const covers the pointer held in the
// state and not the object behind it.
BranchState& BranchState::of(const RepositoryState& state) {
    return *state.m_branchState;
}

HistoryState& HistoryState::of(const RepositoryState& state) {
    return *state.m_historyState;
}

ChangesState& ChangesState::of(const RepositoryState& state) {
    return *state.m_changesState;
}

WorktreeState& WorktreeState::of(const RepositoryState& state) {
    return *state.m_worktreeState;
}

ReviewState& ReviewState::of(const RepositoryState& state) {
    return *state.m_reviewState;
}

OperationStatus& OperationStatus::of(const RepositoryState& state) {
    return *state.m_status;
}

// Handed out as a pointer, as the history model is, so a call before it is set gives null.
WindowPresentation* WindowPresentation::of(const RepositoryState& state) {
    return state.m_presentation;
}

HistoryModel* HistoryModel::of(const RepositoryState& state) {
    return state.m_history;
}

// The operations come in two forms so that constness carries over: a const state gives const
// operations, and changing ones need a state that is not const.
ReviewOperations& ReviewOperations::of(RepositoryState& state) {
    return *state.m_reviewOperations;
}

const ReviewOperations& ReviewOperations::of(const RepositoryState& state) {
    return *state.m_reviewOperations;
}

BranchOperations& BranchOperations::of(RepositoryState& state) {
    return *state.m_branchOperations;
}

const BranchOperations& BranchOperations::of(const RepositoryState& state) {
    return *state.m_branchOperations;
}

WorktreeOperations& WorktreeOperations::of(RepositoryState& state) {
    return *state.m_worktreeOperations;
}

const WorktreeOperations& WorktreeOperations::of(const RepositoryState& state) {
    return *state.m_worktreeOperations;
}

HistoryOperations& HistoryOperations::of(RepositoryState& state) {
    return *state.m_historyOperations;
}

const HistoryOperations& HistoryOperations::of(const RepositoryState& state) {
    return *state.m_historyOperations;
}

} // namespace corvask
