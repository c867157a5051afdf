/*
 * Builds the string that tells one sheet from another: a prefix for the kind, then whatever
 * separates two sheets of that kind. The header's factories decide which payload each kind
 * carries, and id() dereferences it without a null check, so a factory and its case here must
 * change together.
 */
#include "app/model/branch_sheet.h"

#include "kit/history/commit_span.h"

namespace corvask {

namespace {

// A selection holds either a commit or a range, so once commit() is null, asRange() is not.
CommitSpan spanOf(const CommitSelection& selection) {
    if (const Commit* one = selection.commit()) return CommitSpan::fromCommit(one->hash, one->isMerge());
    const CommitSelection::Range& range = *selection.asRange();
    return CommitSpan::fromStart(range.older.hash, range.newer.hash);
}

} // namespace

QString BranchSheet::id() const {
    switch (k) {
    case Kind::switchTo:
        return QStringLiteral("switch:") + text;
    case Kind::newBranch:
        return QStringLiteral("new:") + text;
    case Kind::rename:
        return QStringLiteral("rename:") + text;
    case Kind::delete_:
        return QStringLiteral("delete:") + text;
    case Kind::track:
        return QStringLiteral("track:") + ref()->name;
    case Kind::merge:
        return QStringLiteral("merge:") + text;
    case Kind::commit: {
        const CommitPayload& value = *commitOperation();
        const CommitSpan span = spanOf(value.selection);
        // Reverting and cherry-picking the same commits are two sheets, so the operation is part
        // of the id.
        const QString word = value.operation == CommitOperation::revert ? QStringLiteral("revert:")
                                                                        : QStringLiteral("cherryPick:");
        return word + span.start + QStringLiteral("..") + span.end;
    }
    case Kind::stashBranch:
        // The hash stays with an entry, while its stash@{n} position shifts when a newer one is
        // dropped.
        return QStringLiteral("stashBranch:") + stash()->hash;
    case Kind::dropStash:
        return QStringLiteral("dropStash:") + stash()->hash;
    case Kind::newTag:
        return QStringLiteral("newTag:") + text;
    case Kind::rebase:
        return QStringLiteral("rebase:") + text;
    case Kind::interactiveRebase:
        return QStringLiteral("interactiveRebase:") + commitValue()->hash;
    case Kind::deleteTag:
        // The commit in the payload stays out of the id: tag v1 gives "deleteTag:v1" wherever it
        // points.
        return QStringLiteral("deleteTag:") + text;
    case Kind::reset:
        return QStringLiteral("reset:") + commitValue()->hash;
    case Kind::deleteRemoteBranch:
        return QStringLiteral("deleteRemoteBranch:") + ref()->name;
    case Kind::cleanUp:
        return QStringLiteral("cleanUp");
    case Kind::submodules:
        return QStringLiteral("submodules");
    case Kind::remotes:
        return QStringLiteral("remotes");
    case Kind::reflog:
        return QStringLiteral("reflog");
    }
    return {};
}

} // namespace corvask
