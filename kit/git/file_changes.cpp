/*
 * Derives the stage state, the line counts and the change key of one file from its staged and
 * unstaged diffs, either of which may be absent. The key runs one hash state through the staged
 * diff, the unstaged diff and the unreadable reason, so this order is part of the result.
 */
#include "kit/git/file_changes.h"

#include "kit/git/fnv1a.h"
#include "kit/optional_hash.h"

namespace corvask {

namespace {
void mixDiff(const FileDiff& diff, std::uint64_t& state) {
    Fnv1a::mix(diff.oldPath, state);
    Fnv1a::mix(diff.newPath, state);
    static const QString added = QStringLiteral("+");
    static const QString removed = QStringLiteral("-");
    for (const DiffHunk& hunk : diff.hunks) {
        for (const DiffLine& line : hunk.lines) {
            if (line.kind == DiffLine::Kind::context) continue;
            // The sign goes in before the text, so adding a line and removing the same line feed
            // different bytes to the key.
            Fnv1a::mix(line.kind == DiffLine::Kind::added ? added : removed, state);
            Fnv1a::mix(line.text, state);
        }
    }
}
} // namespace

QString FileChanges::fingerprint() const {
    std::uint64_t state = Fnv1a::offsetBasis;
    // Nothing marks which side a diff came from: a change that is wholly unstaged keeps its key
    // when the same diff is wholly staged.
    if (staged) mixDiff(*staged, state);
    if (unstaged) mixDiff(*unstaged, state);
    if (unreadableReason) Fnv1a::mix(*unreadableReason, state);
    return Fnv1a::hex(state);
}

FileChanges::StageState FileChanges::stageState() const {
    if (staged && unstaged) return StageState::partial;
    // An untracked file with only a staged diff counts as partial, not staged.
    if (staged) return isUntracked ? StageState::partial : StageState::staged;
    return StageState::unstaged;
}

bool FileChanges::isConflicted() const {
    return conflict || (unstaged && unstaged->isConflicted) || (staged && staged->isConflicted);
}

int FileChanges::additions() const {
    return (staged ? staged->additions() : 0) + (unstaged ? unstaged->additions() : 0);
}

int FileChanges::deletions() const {
    return (staged ? staged->deletions() : 0) + (unstaged ? unstaged->deletions() : 0);
}

size_t qHash(const FileChanges& changes, size_t seed) {
    return qHashMulti(seed, changes.path(), qHashOptional(changes.staged), qHashOptional(changes.unstaged),
                      changes.isUntracked, qHashOptional(changes.unreadableReason),
                      qHashOptional(changes.conflict), changes.linesRead);
}

} // namespace corvask
