#pragma once

#include "kit/history/commit.h"
#include "kit/history/commit_span.h"

#include <QHashFunctions>
#include <QList>
#include <variant>

namespace corvask {

// Commits chosen in the history list: one commit, or a range.
class CommitSelection {
  public:
    struct Range {
        Commit older;
        Commit newer;
        QList<Commit> commits; // the commits of the range

        friend bool operator==(const Range&, const Range&) = default;
    };

    static CommitSelection one(Commit commit) { return CommitSelection(std::move(commit)); }
    static CommitSelection range(Commit older, Commit newer, QList<Commit> commits) {
        return CommitSelection(Range{std::move(older), std::move(newer), std::move(commits)});
    }

    // The commit of a selection of one.
    const Commit* commit() const { return std::get_if<Commit>(&value); }
    const Range* asRange() const { return std::get_if<Range>(&value); }

    // The short hash of one commit; "1 commit" for a range of one; else "<n> commits".
    QString title() const;
    // What git acts on: the one commit (a merge against its first parent), or the commits after the
    // older end up to the newer one.
    CommitSpan span() const;

    friend bool operator==(const CommitSelection&, const CommitSelection&) = default;

  private:
    using Value = std::variant<Commit, Range>;
    explicit CommitSelection(Value value) : value(std::move(value)) {}
    Value value;
};

size_t qHash(const CommitSelection& selection, size_t seed = 0);

} // namespace corvask
