#include "kit/git/patch_builder.h"

namespace corvask {

namespace {

using Kind = DiffLine::Kind;

QString joinedLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

struct WrittenLine {
    Kind kind;
    const QString* text;
    bool noNewlineAtEnd;
};

// A side's last line may lack its line feed; a line that another line of its side follows in the
// patch must end with one, or git apply would join the two lines.
QList<WrittenLine> withLineFeedsKept(const QList<WrittenLine>& lines) {
    QList<WrittenLine> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        WrittenLine line = lines[i];
        if (!line.noNewlineAtEnd) {
            result.append(line);
            continue;
        }
        bool oldSideGoesOn = false;
        bool newSideGoesOn = false;
        for (qsizetype k = i + 1; k < lines.size(); ++k) {
            oldSideGoesOn = oldSideGoesOn || lines[k].kind != Kind::added;
            newSideGoesOn = newSideGoesOn || lines[k].kind != Kind::removed;
        }
        const bool oldSide = line.kind != Kind::added;
        const bool newSide = line.kind != Kind::removed;
        if (line.kind == Kind::context && oldSideGoesOn != newSideGoesOn) {
            // The line ends one side but not the other: it becomes a change of its line feed.
            result.append(WrittenLine{Kind::removed, line.text, !oldSideGoesOn});
            result.append(WrittenLine{Kind::added, line.text, !newSideGoesOn});
            continue;
        }
        line.noNewlineAtEnd = !((oldSide && oldSideGoesOn) || (newSide && newSideGoesOn));
        result.append(line);
    }
    return result;
}

// One hunk of a line patch; absent when none of its added or removed lines is selected.
std::optional<QString> writtenHunk(const DiffHunk& hunk, int index, const LineSelection& selection,
                                   PatchBuilder::Direction direction) {
    const bool forward = direction == PatchBuilder::Direction::forward;
    QList<WrittenLine> lines;
    bool changes = false;
    for (int j = 0; j < hunk.lines.size(); ++j) {
        const DiffLine& line = hunk.lines[j];
        const bool selected = selection.contains(LineRef{index, j});
        Kind written = line.kind;
        if (line.kind != Kind::context && !selected) {
            // An unselected change stays as it is on the side the patch applies to.
            const bool kept = (line.kind == Kind::removed) == forward;
            if (!kept) continue;
            written = Kind::context;
        }
        if (written != Kind::context) changes = true;
        lines.append(WrittenLine{written, &line.text, line.noNewlineAtEnd});
    }
    if (!changes) return std::nullopt;
    QStringList body;
    int oldCount = 0;
    int newCount = 0;
    for (const WrittenLine& line : withLineFeedsKept(lines)) {
        if (line.kind != Kind::added) ++oldCount;
        if (line.kind != Kind::removed) ++newCount;
        body.append(DiffLine::marker(line.kind) + *line.text);
        if (line.noNewlineAtEnd) body.append(DiffLine::noNewlineMarker());
    }
    body.prepend(QStringLiteral("@@ -%1,%2 +%3,%4 @@").arg(hunk.oldStart).arg(oldCount).arg(hunk.newStart).arg(newCount));
    return body.join(QLatin1Char('\n'));
}

} // namespace

LineSelection PatchBuilder::hunkLines(int hunk, const FileDiff& diff) {
    LineSelection lines;
    if (hunk < 0 || hunk >= diff.hunks.size()) return lines;
    const QList<DiffLine>& hunkLines = diff.hunks[hunk].lines;
    for (int j = 0; j < hunkLines.size(); ++j)
        if (hunkLines[j].kind != Kind::context) lines.insert(LineRef{hunk, j});
    return lines;
}

LineSelection PatchBuilder::allLines(const FileDiff& diff) {
    LineSelection lines;
    for (int h = 0; h < diff.hunks.size(); ++h) lines.unite(hunkLines(h, diff));
    return lines;
}

QString PatchBuilder::header(const FileDiff& diff, Direction direction, bool whole) {
    const QString& oldPath = diff.oldPath;
    const QString& newPath = diff.newPath;
    const bool forward = direction == Direction::forward;
    const bool moved = (diff.status == FileDiff::Status::renamed || diff.status == FileDiff::Status::copied) &&
                       oldPath != newPath;
    if (moved && !forward) {
        return joinedLines({QStringLiteral("diff --git a/") + newPath + QStringLiteral(" b/") + newPath,
                            QStringLiteral("--- a/") + newPath, QStringLiteral("+++ b/") + newPath});
    }
    if (moved) {
        const QString word = diff.status == FileDiff::Status::renamed ? QStringLiteral("rename") : QStringLiteral("copy");
        return joinedLines({QStringLiteral("diff --git a/") + oldPath + QStringLiteral(" b/") + newPath,
                            word + QStringLiteral(" from ") + oldPath, word + QStringLiteral(" to ") + newPath,
                            QStringLiteral("--- a/") + oldPath, QStringLiteral("+++ b/") + newPath});
    }
    QStringList lines{QStringLiteral("diff --git a/") + oldPath + QStringLiteral(" b/") + newPath};
    if (diff.status == FileDiff::Status::deleted && (!forward || whole)) {
        lines << QStringLiteral("deleted file mode ") + diff.oldMode.value_or(QStringLiteral("100644"))
              << QStringLiteral("--- a/") + oldPath << QStringLiteral("+++ /dev/null");
    } else if (diff.status == FileDiff::Status::added && (forward || whole)) {
        lines << QStringLiteral("new file mode ") + diff.newMode.value_or(QStringLiteral("100644"))
              << QStringLiteral("--- /dev/null") << QStringLiteral("+++ b/") + newPath;
    } else {
        lines << QStringLiteral("--- a/") + oldPath << QStringLiteral("+++ b/") + newPath;
    }
    return joinedLines(lines);
}

std::optional<QString> PatchBuilder::patch(const FileDiff& diff, const LineSelection& selection, Direction direction) {
    QStringList hunks;
    for (int h = 0; h < diff.hunks.size(); ++h) {
        if (auto written = writtenHunk(diff.hunks[h], h, selection, direction)) hunks.append(std::move(*written));
    }
    if (hunks.isEmpty()) return std::nullopt;
    const bool whole = selection == allLines(diff);
    return header(diff, direction, whole) + joinedLines(hunks);
}

std::optional<QString> PatchBuilder::editedHunkPatch(const FileDiff& diff, int hunk, const QStringList& lines) {
    if (hunk < 0 || hunk >= diff.hunks.size() || diff.status == FileDiff::Status::added) return std::nullopt;
    const DiffHunk& edited = diff.hunks[hunk];
    QStringList oldTexts;
    bool lastHasNoNewline = false;
    for (const DiffLine& line : edited.lines) {
        if (line.kind == Kind::added) continue;
        oldTexts.append(line.text);
        lastHasNoNewline = line.noNewlineAtEnd;
    }
    if (oldTexts == lines) return std::nullopt;

    QStringList body{QStringLiteral("@@ -%1,%2 +%1,%3 @@").arg(edited.oldStart).arg(oldTexts.size()).arg(lines.size())};
    for (const QString& text : oldTexts) body.append(QLatin1Char('-') + text);
    if (lastHasNoNewline) body.append(DiffLine::noNewlineMarker());
    for (const QString& text : lines) body.append(QLatin1Char('+') + text);
    return header(diff, Direction::forward, false) + joinedLines(body);
}

} // namespace corvask
