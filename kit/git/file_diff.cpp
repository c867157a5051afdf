/*
 * Counts the lines of a file diff and writes the diff back out as patch text. The three counts
 * share one walk over the hunks, while the patch takes each hunk's header and each line's marker
 * from the hunk and line types and so follows their format.
 */
#include "kit/git/file_diff.h"

#include "kit/enum_names.h"
#include "kit/optional_hash.h"

namespace corvask {

namespace {
// Without a kind every line counts, context included, by adding up the hunk sizes.
int countLines(const FileDiff& diff, std::optional<DiffLine::Kind> kind) {
    int count = 0;
    for (const DiffHunk& hunk : diff.hunks) {
        if (!kind) {
            count += int(hunk.lines.size());
            continue;
        }
        for (const DiffLine& line : hunk.lines)
            if (line.kind == *kind) ++count;
    }
    return count;
}
} // namespace

int FileDiff::additions() const {
    return countLines(*this, DiffLine::Kind::added);
}

int FileDiff::deletions() const {
    return countLines(*this, DiffLine::Kind::removed);
}

int FileDiff::lineCount() const {
    return countLines(*this, std::nullopt);
}

QString FileDiff::patch() const {
    // An added or deleted file has its path in both fields, so the status decides where /dev/null
    // stands: adding x.txt gives "--- /dev/null" and "+++ b/x.txt".
    QString text =
        QStringLiteral("--- ") +
        (status == Status::added ? QStringLiteral("/dev/null") : QStringLiteral("a/") + oldPath) +
        QStringLiteral("\n+++ ") +
        (status == Status::deleted ? QStringLiteral("/dev/null") : QStringLiteral("b/") + newPath) +
        QLatin1Char('\n');
    for (const DiffHunk& hunk : hunks) {
        text += hunk.header() + QLatin1Char('\n');
        for (const DiffLine& line : hunk.lines) {
            text += DiffLine::marker(line.kind) + line.text + QLatin1Char('\n');
            // The marker needs its own line directly after the text it describes, since patch
            // readers apply it to the line before.
            if (line.noNewlineAtEnd) text += DiffLine::noNewlineMarker() + QLatin1Char('\n');
        }
    }
    return text;
}

QString FileDiff::statusName(Status status) {
    static constexpr EnumName<Status> names[] = {
        {Status::modified, u"modified"}, {Status::added, u"added"},   {Status::deleted, u"deleted"},
        {Status::renamed, u"renamed"},   {Status::copied, u"copied"},
    };
    return EnumNames::name(names, status);
}

// Takes in the same fields that the defaulted comparison checks, so equal diffs hash alike.
size_t qHash(const FileDiff& diff, size_t seed) {
    return qHashMulti(seed, diff.oldPath, diff.newPath, int(diff.status), diff.isBinary, diff.isConflicted,
                      qHashOptional(diff.oldMode), qHashOptional(diff.newMode),
                      qHashRange(diff.hunks.cbegin(), diff.hunks.cend()));
}

} // namespace corvask
