/*
 * Builds patch text in stages: patch() has each hunk rewritten for the selected lines, drops hunks
 * left without a change, and puts the file header before the rest. Within a hunk, unselected
 * changes first become context or are left out, then missing line feeds are settled, and only then
 * are lines counted and written. The selection helpers produce the sets that patch() takes, and
 * allLines() also tells it whether a selection is the whole diff. editedHunkPatch() takes no
 * selection and swaps a hunk's entire old side for given text.
 */
#include "kit/git/patch_builder.h"

#include <algorithm>

namespace corvask {

namespace {

using Kind = DiffLine::Kind;

QString joinedLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A name as a patch header holds it: in C quotes, the way git writes them, when it holds a
// character that would end or bend the header line.
QString headerName(const QString& prefix, const QString& path) {
    const QString name = prefix + path;
    // The prefix is quoted along with the path: a/ and x"y become "a/x\"y". Letters outside ASCII
    // do not cause quoting.
    const bool plain = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'\\';
    });
    if (plain) return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        default:
            // Octal escapes are padded to three digits, so 0x01 becomes \001 and a digit that
            // follows in the name is not read as part of the escape.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                quoted += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

struct WrittenLine {
    Kind kind;
    // Points into the diff being written, so the diff must outlive this list.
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
        // Say an unselected removed "a" without a line feed became context and a selected added
        // "b" follows: the old side ends here while the new one goes on, so the output is -a with
        // the marker, +a without it, then +b.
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
            // Forward, the target still holds an unselected removed line, so it becomes context,
            // and it lacks an unselected added line, which is left out. In reverse the two swap
            // roles.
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
        // Context counts on both sides: two context lines, one removed and three added give 3 old
        // and 5 new. The no-newline marker belongs to neither side and stays uncounted.
        if (line.kind != Kind::added) ++oldCount;
        if (line.kind != Kind::removed) ++newCount;
        body.append(DiffLine::marker(line.kind) + *line.text);
        if (line.noNewlineAtEnd) body.append(DiffLine::noNewlineMarker());
    }
    body.prepend(QStringLiteral("@@ -%1,%2 +%3,%4 @@")
                     .arg(hunk.oldStart)
                     .arg(oldCount)
                     .arg(hunk.newStart)
                     .arg(newCount));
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

LineSelection PatchBuilder::chosenInHunk(int hunk, const LineSelection& chosen) {
    LineSelection lines;
    for (const LineRef& ref : chosen)
        if (ref.hunk == hunk) lines.insert(ref);
    return lines;
}

LineSelection PatchBuilder::hunkActionLines(int hunk, const FileDiff& diff, const LineSelection& chosen) {
    LineSelection lines = chosenInHunk(hunk, chosen);
    return lines.isEmpty() ? hunkLines(hunk, diff) : lines;
}

LineSelection PatchBuilder::allLines(const FileDiff& diff) {
    LineSelection lines;
    for (int h = 0; h < diff.hunks.size(); ++h)
        lines.unite(hunkLines(h, diff));
    return lines;
}

QString PatchBuilder::header(const FileDiff& diff, Direction direction, bool whole) {
    const QString a = QStringLiteral("a/");
    const QString b = QStringLiteral("b/");
    const bool forward = direction == Direction::forward;
    const bool moved =
        (diff.status == FileDiff::Status::renamed || diff.status == FileDiff::Status::copied) &&
        diff.oldPath != diff.newPath;
    const QString oldPath = headerName({}, moved && !forward ? diff.newPath : diff.oldPath);
    const QString newPath = headerName({}, diff.newPath);
    const QString oldSide = headerName(a, moved && !forward ? diff.newPath : diff.oldPath);
    const QString newSide = headerName(b, diff.newPath);
    const QString gitLine = QStringLiteral("diff --git ") + oldSide + QLatin1Char(' ') + newSide;
    // Undoing lines of a moved file leaves it under its new name, so both sides name the new path
    // and no rename or copy lines are written.
    if (moved && !forward)
        return joinedLines({gitLine, QStringLiteral("--- ") + oldSide, QStringLiteral("+++ ") + newSide});
    if (moved) {
        const QString word =
            diff.status == FileDiff::Status::renamed ? QStringLiteral("rename") : QStringLiteral("copy");
        return joinedLines({gitLine, word + QStringLiteral(" from ") + oldPath,
                            word + QStringLiteral(" to ") + newPath, QStringLiteral("--- ") + oldSide,
                            QStringLiteral("+++ ") + newSide});
    }
    QStringList lines{gitLine};
    // In reverse the target lacks the file, so even a partial selection has to create it. Forward,
    // a partial selection only removes lines and the file must stay.
    if (diff.status == FileDiff::Status::deleted && (!forward || whole)) {
        lines << QStringLiteral("deleted file mode ") + diff.oldMode.value_or(QStringLiteral("100644"))
              << QStringLiteral("--- ") + oldSide << QStringLiteral("+++ /dev/null");
    } else if (diff.status == FileDiff::Status::added && (forward || whole)) {
        // The mirror case: forward, the file does not exist yet, so any selected part creates it,
        // while a partial reverse patch leaves it in place.
        lines << QStringLiteral("new file mode ") + diff.newMode.value_or(QStringLiteral("100644"))
              << QStringLiteral("--- /dev/null") << QStringLiteral("+++ ") + newSide;
    } else {
        lines << QStringLiteral("--- ") + oldSide << QStringLiteral("+++ ") + newSide;
    }
    return joinedLines(lines);
}

std::optional<QString> PatchBuilder::patch(const FileDiff& diff, const LineSelection& selection,
                                           Direction direction) {
    QStringList hunks;
    for (int h = 0; h < diff.hunks.size(); ++h) {
        if (auto written = writtenHunk(diff.hunks[h], h, selection, direction))
            hunks.append(std::move(*written));
    }
    if (hunks.isEmpty()) return std::nullopt;
    // The sets must match exactly, and allLines() holds no context lines, so a selection that
    // includes one is not whole even if it covers every change.
    const bool whole = selection == allLines(diff);
    return header(diff, direction, whole) + joinedLines(hunks);
}

std::optional<QString> PatchBuilder::editedHunkPatch(const FileDiff& diff, int hunk,
                                                     const QStringList& lines) {
    if (hunk < 0 || hunk >= diff.hunks.size() || diff.status == FileDiff::Status::added) return std::nullopt;
    const DiffHunk& edited = diff.hunks[hunk];
    QStringList oldTexts;
    bool lastHasNoNewline = false;
    for (const DiffLine& line : edited.lines) {
        if (line.kind == Kind::added) continue;
        oldTexts.append(line.text);
        // Overwritten for every old-side line, so the flag ends up describing the last one.
        lastHasNoNewline = line.noNewlineAtEnd;
    }
    if (oldTexts == lines) return std::nullopt;

    // The first arg() fills both %1 places with the same start: three old lines at 10 replaced by
    // two give @@ -10,3 +10,2 @@.
    QStringList body{
        QStringLiteral("@@ -%1,%2 +%1,%3 @@").arg(edited.oldStart).arg(oldTexts.size()).arg(lines.size())};
    for (const QString& text : oldTexts)
        body.append(QLatin1Char('-') + text);
    // The marker applies to the line right above it, so it has to come before the added lines.
    if (lastHasNoNewline) body.append(DiffLine::noNewlineMarker());
    for (const QString& text : lines)
        body.append(QLatin1Char('+') + text);
    // Passing false for whole keeps a deleted file's patch an edit of its old text instead of a
    // deletion.
    return header(diff, Direction::forward, false) + joinedLines(body);
}

} // namespace corvask
