/*
 * Decides what stands under a file's header in the review diff, and supplies the width and texts
 * that go with it. The choice runs through a fixed order of tests and stops at the first that
 * holds, so a fold hides whatever a later test would have shown. Nothing is stored here: the
 * result depends on the file and the facts passed in.
 */
#include "app/views/review/diff_body.h"

#include "kit/git/display_columns.h"
#include "kit/git/file_changes.h"
#include "kit/git/image_path.h"

namespace corvask {

namespace {

QString notShown(const QString& reason) {
    return reason + QStringLiteral(". Changes are listed but not shown.");
}

int lineCount(const std::optional<FileDiff>& diff) {
    return diff ? diff->lineCount() : 0;
}

} // namespace

DiffBody DiffBody::choose(const FileChanges& file, const Facts& facts) {
    const QString& path = file.path();
    if (facts.collapsed) return {Kind::none, {}, {}};
    // Nothing about the lines is known yet: not even whether the file is viewed.
    if (!file.linesRead) return {Kind::placeholder, QStringLiteral("Loading the diff\u2026"), {}};
    // The prefix keeps this fold apart from the others on the same path: opening the viewed notice
    // of a generated file leads to the generated notice, not straight to the lines.
    const QString viewedKey = QStringLiteral("viewed:") + path;
    if (facts.viewed && !facts.expanded.contains(viewedKey))
        return {Kind::viewedNotice, QStringLiteral("Viewed. Click to show the diff again."), viewedKey};
    const QString generatedKey = QStringLiteral("generated:") + path;
    if (facts.generated && !facts.expanded.contains(generatedKey))
        return {Kind::generatedNotice, QStringLiteral("Generated file. Click to show the diff."),
                generatedKey};
    // Must come before the general test for an unreadable file, which would turn a binary image
    // into a placeholder.
    if (file.unreadableReason == QStringLiteral("Binary file") && isImagePath(path))
        return {Kind::image, {}, {}};
    if (!facts.showsReviewPart) {
        if (file.conflict) return {Kind::conflictView, {}, {}};
        if ((file.staged && file.staged->isConflicted) || (file.unstaged && file.unstaged->isConflicted))
            return {Kind::conflictPlaceholder,
                    notShown(file.unreadableReason.value_or(QStringLiteral("Conflicted"))),
                    {}};
    }
    if (file.unreadableReason) return {Kind::placeholder, notShown(*file.unreadableReason), {}};
    const int lines = lineCount(file.staged) + lineCount(file.unstaged);
    // With a threshold of 1500, a file of 1500 lines still shows and one of 1501 folds. Staged and
    // unstaged lines count together.
    if (lines > facts.collapseLines && !facts.expanded.contains(path))
        return {Kind::largeDiff,
                QStringLiteral("Large diff (") + QString::number(lines) +
                    QStringLiteral(" lines). Click to load it."),
                path};
    if (facts.wrapLines || facts.split) return {Kind::sections, {}, {}};
    return {Kind::canvas, {}, {}};
}

double DiffBody::canvasWidth(const FileChanges& file, double characterWidth) {
    int widest = 0;
    for (const std::optional<FileDiff>* diff : {&file.staged, &file.unstaged}) {
        if (!*diff) continue;
        for (const DiffHunk& hunk : (*diff)->hunks)
            for (const DiffLine& line : hunk.lines)
                widest = std::max(widest, DisplayColumns::width(line.text));
    }
    // A widest line of 80 columns at 8 pixels each gives 80 * 8 + 142 = 782.
    return widest * characterWidth + canvasExtra;
}

QString DiffBody::emptyPartText(const FileDiff& diff, bool ignoresWhitespace) {
    if (diff.status == FileDiff::Status::added) return QStringLiteral("Empty file.");
    if (ignoresWhitespace) return QStringLiteral("Only whitespace or the file mode changed.");
    return QStringLiteral("Only the file mode or name changed.");
}

} // namespace corvask
