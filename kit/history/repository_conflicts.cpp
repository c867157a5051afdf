/*
 * Labels the two sides of a conflict for display, and settles or restores single conflicted files
 * through git. conflictSides builds its labels from the pending operation and, during a rebase,
 * from git's state folder; the hash and name lookups behind it answer nullopt on failure, so a
 * fixed text can stand in. The methods that change a file let a git failure reach the caller, and
 * run with literalPaths, so a file called a*.txt touches no other.
 */
#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/history/commit_operation.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_state.h"

namespace corvask {

namespace {

// A path is a file name, never a pattern.
const Environment literalPaths{{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};

// A failed call and one that prints only whitespace both end as nullopt, so callers need a single
// fallback for the two.
std::optional<QString> trimmedOutput(const Git& git, const QStringList& arguments) {
    try {
        QString output = git.run(arguments).trimmed();
        if (output.isEmpty()) return std::nullopt;
        return output;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> Repository::shortHash(const QString& revision) const {
    return trimmedOutput(git,
                         {QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("--verify"),
                          QStringLiteral("--quiet"), GitArguments::endOfOptions(), revision});
}

// Tags are left out, so the name comes from a branch or another ref, for example main~2. Where no
// ref reaches the commit, --no-undefined makes git fail and the short hash is used.
std::optional<QString> Repository::revisionName(const QString& revision) const {
    std::optional<QString> name = trimmedOutput(
        git, {QStringLiteral("name-rev"), QStringLiteral("--name-only"), QStringLiteral("--no-undefined"),
              QStringLiteral("--exclude=refs/tags/*"), GitArguments::endOfOptions(), revision});
    if (!name) return shortHash(revision);
    // The prefix is 8 characters long: remotes/origin/main becomes origin/main.
    if (name->startsWith(QLatin1String("remotes/"))) name->remove(0, 8);
    return name;
}

// The first value of each returned pair is ours, the second theirs.
ConflictSides Repository::conflictSides(const std::optional<PendingOperation>& pending) const {
    const QString branch = currentBranch().value_or(QStringLiteral("HEAD"));
    // With no operation pending, the conflict is put down to an applied stash.
    if (!pending) return {branch, QStringLiteral("stash")};
    switch (pending->kind()) {
    case PendingOperation::Kind::merge:
        return {branch,
                revisionName(QStringLiteral("MERGE_HEAD")).value_or(QStringLiteral("the merged branch"))};
    case PendingOperation::Kind::commit:
        if (pending->commitOperation() == CommitOperation::revert) {
            const std::optional<QString> hash = shortHash(QStringLiteral("REVERT_HEAD"));
            return {branch, hash ? QStringLiteral("revert of ") + *hash : QStringLiteral("the revert")};
        } else {
            const std::optional<QString> hash = shortHash(QStringLiteral("CHERRY_PICK_HEAD"));
            return {branch, hash ? QStringLiteral("picked ") + *hash : QStringLiteral("the picked commit")};
        }
    case PendingOperation::Kind::rebase:
        break;
    }
    // A rebase replays the branch's commits onto the upstream, so HEAD holds the upstream's side.
    const std::optional<QString> folder = rebaseState();
    if (!folder) return {QStringLiteral("upstream"), branch};
    ConflictSides sides{QStringLiteral("upstream"), QStringLiteral("your commit")};
    if (const std::optional<QString> onto = readStateFile(QStringLiteral("onto"), *folder);
        onto && !onto->isEmpty())
        sides.ours = revisionName(*onto).value_or(QStringLiteral("upstream"));
    // The file holds a full ref, so refs/heads/topic is shown as topic.
    if (const std::optional<QString> headName = readStateFile(QStringLiteral("head-name"), *folder);
        headName && !headName->isEmpty())
        sides.theirs = QString(*headName).remove(QStringLiteral("refs/heads/"));
    return sides;
}

void Repository::takeSide(ConflictSide side, const ConflictedFile& file) const {
    const bool exists = side == ConflictSide::ours ? file.oursExists() : file.theirsExists();
    // The chosen side deleted the file, so there is no version to check out and taking that side
    // means removing it.
    if (!exists) {
        git.run({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("--force"),
                 QStringLiteral("--"), file.path},
                std::nullopt, literalPaths);
        return;
    }
    git.run({QStringLiteral("checkout"),
             side == ConflictSide::ours ? QStringLiteral("--ours") : QStringLiteral("--theirs"),
             QStringLiteral("--"), file.path},
            std::nullopt, literalPaths);
    // The checkout writes only the working file and leaves the index unmerged; this add is what
    // ends the conflict, so it has to come second.
    git.run({QStringLiteral("add"), QStringLiteral("--"), file.path}, std::nullopt, literalPaths);
}

// With -A a file deleted from the working tree is staged as a deletion, so deleting it also counts
// as a resolution.
void Repository::markResolved(const QString& path) const {
    git.run({QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"), path}, std::nullopt,
            literalPaths);
}

// Git writes the conflict markers again from both sides, which discards edits made to the working
// file since.
void Repository::restoreConflict(const QString& path) const {
    git.run({QStringLiteral("checkout"), QStringLiteral("--merge"), QStringLiteral("--"), path}, std::nullopt,
            literalPaths);
}

} // namespace corvask
