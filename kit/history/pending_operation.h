#pragma once

#include "kit/history/commit_operation.h"

#include <QHashFunctions>
#include <optional>

namespace corvask {

// The multi-step git operation left in progress in a worktree.
class PendingOperation {
  public:
    enum class Kind : quint8 { commit, merge, rebase };

    // A revert or cherry-pick that stopped.
    static PendingOperation commit(CommitOperation operation) { return {Kind::commit, operation}; }
    static PendingOperation merge() { return {Kind::merge, std::nullopt}; }
    static PendingOperation rebase() { return {Kind::rebase, std::nullopt}; }

    Kind kind() const { return k; }
    // Only for a stopped revert or cherry-pick.
    std::optional<CommitOperation> commitOperation() const { return operation; }

    friend bool operator==(const PendingOperation&, const PendingOperation&) = default;

  private:
    PendingOperation(Kind kind, std::optional<CommitOperation> operation) : k(kind), operation(operation) {}
    Kind k;
    std::optional<CommitOperation> operation;
};

} // namespace corvask
