#pragma once

#include "kit/git/commit_summary.h"
#include "kit/review/round.h"

#include <QHashFunctions>
#include <optional>
#include <variant>

namespace corvask {

// What the review part of a diff is measured against.
class RoundView {
  public:
    // The whole diff of the worktree's scope.
    static RoundView all() { return RoundView(std::monostate{}); }
    // Changes since a recorded round's tree.
    static RoundView since(Round round) { return RoundView(std::move(round)); }
    // Changes since a commit.
    static RoundView sinceCommit(CommitSummary commit) { return RoundView(std::move(commit)); }

    bool isAll() const { return std::holds_alternative<std::monostate>(value); }
    // The round of a `since` view.
    const Round* round() const { return std::get_if<Round>(&value); }
    // The commit of a `sinceCommit` view.
    const CommitSummary* commit() const { return std::get_if<CommitSummary>(&value); }

    friend bool operator==(const RoundView&, const RoundView&) = default;

  private:
    using Value = std::variant<std::monostate, Round, CommitSummary>;
    explicit RoundView(Value value) : value(std::move(value)) {}
    Value value;
};

size_t qHash(const RoundView& view, size_t seed = 0);

} // namespace corvask
