/*
 * Turns the text of a git diff into a list of FileDiff, one line at a time. Parser holds the file
 * and the hunk being built. A "diff" line closes both and opens the next file, an "@@" line closes
 * the hunk and opens another, and the other lines go to the open hunk or update the file's status,
 * modes and paths. The hunk is tried before the header lines, and finishFile() must run once more
 * at the end to store the last file. The static helpers decode paths and ranges.
 */
#include "kit/git/diff_parser.h"

#include "kit/git/quoted_scanner.h"

#include <limits>

namespace corvask {

namespace {

// Hunk bodies can be huge; a header's counts only size the first allocation.
constexpr qsizetype reserveLimit = 1 << 16;

// Takes off one prefix at most: "a/b/x" becomes "b/x".
QString withoutSidePrefix(QString path) {
    if (path.startsWith(u"a/") || path.startsWith(u"b/")) path.remove(0, 2);
    return path;
}

// A decimal integer with an optional sign, nothing else around it, within the range of int.
std::optional<int> decimal(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Reached by an empty text and by a lone sign.
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so a long run of digits stops before it can overflow the 64
        // bits. The one extra is for the negative side: 2147483648 passes here, is valid as
        // -2147483648, and is refused below when positive.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

// The name of a "--- " or "+++ " line; absent for /dev/null.
std::optional<QString> sideName(QStringView rest) {
    // The tab is cut before unquoting. Git puts one after a name with spaces, while a tab within a
    // quoted name is written as an escape and is not cut.
    const QStringView name = DiffParser::cutAtTab(rest);
    if (name == u"/dev/null") return std::nullopt;
    return withoutSidePrefix(DiffParser::unquoted(name));
}

// The state between two lines. A hunk is open only while a file is open: headerLine() needs the
// file, and starting a file closes the hunk before it.
struct Parser {
    QList<FileDiff> result;
    std::optional<FileDiff> file;
    std::optional<DiffHunk> hunk;
    // Wide enough that a start near the end of int cannot overflow while counting.
    qint64 oldLine = 0;
    // The number the next line on the new side gets, as oldLine is for the old side. Both are set
    // from the hunk header.
    qint64 newLine = 0;

    void startFile(QString oldPath, QString newPath, bool isConflicted) {
        // Stores the previous file first, because emplace() below would discard it.
        DiffParser::finishFile(result, file, hunk);
        file.emplace();
        file->oldPath = std::move(oldPath);
        file->newPath = std::move(newPath);
        file->isConflicted = isConflicted;
    }

    bool fileHeader(QStringView line) {
        if (line.startsWith(u"diff --git ")) {
            auto [oldPath, newPath] = DiffParser::gitHeaderPaths(line.sliced(11));
            startFile(std::move(oldPath), std::move(newPath), false);
            return true;
        }
        for (const QStringView prefix : {QStringView(u"diff --cc "), QStringView(u"diff --combined ")}) {
            if (line.startsWith(prefix)) {
                // A combined header names a single path, which serves for both sides. The flag
                // makes line() skip the rest of this file.
                const QString path = DiffParser::unquoted(line.sliced(prefix.size()));
                startFile(path, path, true);
                return true;
            }
        }
        return false;
    }

    // True when the line was a body line of the open hunk.
    bool bodyLine(QStringView line) {
        // Consumed without an entry and without moving the line numbers. The piece after the
        // text's final line feed arrives like this when a hunk is open.
        if (line.isEmpty()) return true;
        DiffLine::Kind kind;
        switch (line.front().unicode()) {
        case u' ':
            kind = DiffLine::Kind::context;
            break;
        case u'+':
            kind = DiffLine::Kind::added;
            break;
        case u'-':
            kind = DiffLine::Kind::removed;
            break;
        case u'\\':
            // Belongs to the line before it, so it marks that entry instead of adding one.
            if (!hunk->lines.isEmpty()) hunk->lines.last().noNewlineAtEnd = true;
            return true;
        default:
            // The line goes on to headerLine(), while the hunk stays open until the next "@@ "
            // line, the next file or the end.
            return false;
        }
        DiffLine& entry = hunk->lines.emplaceBack();
        entry.kind = kind;
        entry.text = line.sliced(1).toString();
        // In a hunk starting at 10 on both sides, a context line gets 10 and 10, a removed line
        // then gets old 11, and an added line after it gets new 11.
        if (kind != DiffLine::Kind::added) entry.oldNumber = int(oldLine++);
        if (kind != DiffLine::Kind::removed) entry.newNumber = int(newLine++);
        return true;
    }

    void headerLine(QStringView line) {
        FileDiff& current = *file;
        if (line.startsWith(u"@@ ")) {
            // The finished hunk is stored before its place is taken.
            if (hunk) current.hunks.append(std::move(*hunk));
            // A header that cannot be read leaves no hunk open, so the lines below it are not
            // collected as a body.
            hunk = DiffParser::parseHunkHeader(line);
            if (hunk) {
                oldLine = hunk->oldStart;
                newLine = hunk->newStart;
                // Added in 64 bits, with negative counts taken as 0. Context lines count on both
                // sides, so the sum may exceed the number of lines; it only sizes the reservation,
                // which the limit caps at 65536.
                const qint64 expected = qint64(qMax(0, hunk->oldCount)) + qMax(0, hunk->newCount);
                hunk->lines.reserve(qsizetype(qMin<qint64>(expected, reserveLimit)));
            }
        } else if (line.startsWith(u"new file mode ")) {
            current.status = FileDiff::Status::added;
            current.newMode = line.sliced(14).toString();
        } else if (line.startsWith(u"deleted file mode ")) {
            current.status = FileDiff::Status::deleted;
            current.oldMode = line.sliced(18).toString();
        } else if (line.startsWith(u"old mode ")) {
            current.oldMode = line.sliced(9).toString();
        } else if (line.startsWith(u"new mode ")) {
            current.newMode = line.sliced(9).toString();
        } else if (line.startsWith(u"rename from ")) {
            current.status = FileDiff::Status::renamed;
            // Rename and copy lines carry the path without "a/" or "b/", so nothing is stripped; a
            // folder really named "a" keeps its name.
            current.oldPath = DiffParser::unquoted(line.sliced(12));
        } else if (line.startsWith(u"rename to ")) {
            current.status = FileDiff::Status::renamed;
            current.newPath = DiffParser::unquoted(line.sliced(10));
        } else if (line.startsWith(u"copy from ")) {
            current.status = FileDiff::Status::copied;
            current.oldPath = DiffParser::unquoted(line.sliced(10));
        } else if (line.startsWith(u"copy to ")) {
            current.status = FileDiff::Status::copied;
            current.newPath = DiffParser::unquoted(line.sliced(8));
        } else if (line.startsWith(u"Binary files ") || line == u"GIT binary patch") {
            current.isBinary = true;
        } else if (line.startsWith(u"--- ")) {
            // For /dev/null there is no name and the path from the "diff" line stays, so an added
            // or deleted file has a path on both sides.
            if (auto name = sideName(line.sliced(4))) current.oldPath = std::move(*name);
        } else if (line.startsWith(u"+++ ")) {
            if (auto name = sideName(line.sliced(4))) current.newPath = std::move(*name);
        }
    }

    void line(QStringView line) {
        // The first character rules out the file headers for nearly every line of a large diff.
        if (line.startsWith(u'd') && fileHeader(line)) return;
        // Drops any text before the first file header, and the whole body of a conflicted file.
        if (!file || file->isConflicted) return;
        // The body has to come first: inside a hunk, "--- x" is a removed line with the text "--
        // x" and not the name of the old file.
        if (hunk && bodyLine(line)) return;
        headerLine(line);
    }
};

} // namespace

QList<FileDiff> DiffParser::parse(QStringView text) {
    Parser parser;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            // The rest after the last line feed, or the whole text when it has none. For an empty
            // text this is one empty line, dropped because no file is open.
            parser.line(text.sliced(start));
            break;
        }
        parser.line(text.sliced(start, end - start));
        start = end + 1;
    }
    finishFile(parser.result, parser.file, parser.hunk);
    // A member of a local object is not moved on return by itself, hence the explicit move.
    return std::move(parser.result);
}

// The hunk goes into the file before the file goes into the result. Both are reset explicitly
// because an optional that was moved from still counts as holding a value.
void DiffParser::finishFile(QList<FileDiff>& result, std::optional<FileDiff>& file,
                            std::optional<DiffHunk>& hunk) {
    if (hunk && file) file->hunks.append(std::move(*hunk));
    hunk.reset();
    if (file) {
        result.append(std::move(*file));
        file.reset();
    }
}

std::pair<QString, QString> DiffParser::gitHeaderPaths(QStringView rest) {
    if (rest.startsWith(u'"')) {
        QuotedScanner scanner(rest);
        const QString oldPath = scanner.next().value_or(QString());
        // When no second token can be read, the old path stands for both sides.
        const QString newPath = scanner.next().value_or(oldPath);
        return {withoutSidePrefix(oldPath), withoutSidePrefix(newPath)};
    }
    // "a/<name> b/<name>": the one split that gives both sides the same name, even when the name
    // itself holds " b/".
    const qsizetype middle = (rest.size() - 1) / 2;
    if (rest.size() % 2 == 1 && rest.startsWith(u"a/") && rest.sliced(middle).startsWith(u" b/") &&
        rest.sliced(2, middle - 2) == rest.sliced(middle + 3)) {
        const QString name = rest.sliced(middle + 3).toString();
        return {name, name};
    }
    // The names differ, as in a rename: "a/old b/new" gives "old" and "new". The last " b/" is
    // taken, and later rename, copy, "---" or "+++" lines replace the paths when present.
    const qsizetype separator = rest.lastIndexOf(u" b/");
    if (separator < 0) return {rest.toString(), rest.toString()};
    return {withoutSidePrefix(rest.first(separator).toString()), rest.sliced(separator + 3).toString()};
}

QString DiffParser::unquoted(QStringView text) {
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
        // A text in quotes that the scanner cannot read is returned as it stands, quotes included.
        if (auto token = QuotedScanner(text).next()) return std::move(*token);
    }
    return text.toString();
}

// Splits off four words and keeps the rest as the section: "@@ -1,2 +3 @@ int f()" gives "-1,2",
// "+3" and "int f()". Absent unless the first and fourth words are "@@" and both ranges can be
// read.
std::optional<DiffHunk> DiffParser::parseHunkHeader(QStringView line) {
    QStringView parts[4];
    int count = 0;
    QStringView section;
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (count < 4) {
        while (i < size && line[i] == u' ')
            ++i;
        if (i == size) break;
        const qsizetype start = i;
        while (i < size && line[i] != u' ')
            ++i;
        parts[count++] = line.sliced(start, i - start);
        // Skips exactly one space, so further indentation remains part of the section.
        if (count == 4 && i < size) section = line.sliced(i + 1);
    }
    if (count < 4 || parts[0] != u"@@" || parts[3] != u"@@") return std::nullopt;
    // Drops the sign before the range. A word has at least one character, so the slice is within
    // bounds.
    const auto oldRange = parseRange(parts[1].sliced(1));
    const auto newRange = parseRange(parts[2].sliced(1));
    if (!oldRange || !newRange) return std::nullopt;
    DiffHunk hunk;
    hunk.oldStart = oldRange->first;
    hunk.oldCount = oldRange->second;
    hunk.newStart = newRange->first;
    hunk.newCount = newRange->second;
    hunk.section = section.toString();
    return hunk;
}

// Reads "3,4" as start 3 and count 4. The start is required.
std::optional<std::pair<int, int>> DiffParser::parseRange(QStringView text) {
    QStringView pieces[2];
    int count = 0;
    for (const QStringView piece : text.tokenize(u',', Qt::SkipEmptyParts)) {
        pieces[count++] = piece;
        if (count == 2) break;
    }
    const std::optional<int> start = count > 0 ? decimal(pieces[0]) : std::nullopt;
    if (!start) return std::nullopt;
    const std::optional<int> length = count > 1 ? decimal(pieces[1]) : std::nullopt;
    // In the unified format a missing count means 1, so "3" gives 3 and 1, while "3,0" keeps its
    // 0. A count that is no number also becomes 1.
    return std::pair(*start, length.value_or(1));
}

QStringView DiffParser::cutAtTab(QStringView text) {
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? text : text.first(tab);
}

} // namespace corvask
