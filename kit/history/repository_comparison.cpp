/*
 * Answers questions about how commits relate: whether one contains another, whether HEAD holds
 * work that no ref keeps, and what lies between two revisions. The yes-or-no questions turn a git
 * failure into false, while compare lets a failed diff throw.
 */
#include "kit/git/diff_parser.h"
#include "kit/git/git_arguments.h"
#include "kit/git/repository.h"
#include "kit/history/commit_comparison.h"
#include "kit/history/log_scope.h"

namespace corvask {

namespace {} // namespace

bool Repository::isAncestor(const QString& ancestor, const QString& descendant) const {
    try {
        git.run({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), GitArguments::endOfOptions(),
                 ancestor, descendant});
        return true;
    } catch (...) {
        return false; // not an ancestor, an unknown revision, or git failed
    }
}

bool Repository::headContains(const QString& commit) const {
    return isAncestor(commit, QStringLiteral("HEAD"));
}

bool Repository::headHoldsCommitsOnNoBranch() const {
    try {
        // One commit is enough to decide, so the walk stops there. Empty output means that a
        // branch, tag or remote-tracking ref already reaches all of HEAD's history.
        return !git.run({QStringLiteral("rev-list"), QStringLiteral("--max-count=1"), QStringLiteral("HEAD"),
                         QStringLiteral("--not"), QStringLiteral("--branches"), QStringLiteral("--tags"),
                         QStringLiteral("--remotes")})
                    .trimmed()
                    .isEmpty();
    } catch (...) {
        return false;
    }
}

CommitComparison Repository::compare(const QString& from, const QString& to) const {
    QStringList arguments{QStringLiteral("diff")};
    arguments << diffArguments() << GitArguments::endOfOptions() << from << to << QStringLiteral("--");
    CommitComparison comparison{from, to, std::nullopt, DiffParser::parse(git.run(arguments))};
    // Equal revisions count as ancestors of each other, so they get an empty list here. Diverged
    // ones match neither branch and keep nullopt.
    if (isAncestor(from, to))
        comparison.between =
            log(LogScope::ref(from + QStringLiteral("..") + to), std::nullopt, previewLimit, 0);
    else if (isAncestor(to, from))
        comparison.between =
            log(LogScope::ref(to + QStringLiteral("..") + from), std::nullopt, previewLimit, 0);
    return comparison;
}

} // namespace corvask
