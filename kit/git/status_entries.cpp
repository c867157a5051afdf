#include "kit/git/status_entries.h"

#include <optional>

namespace corvask {

namespace {

// What one column of an entry's XY says; absent for "." (unchanged).
std::optional<FileDiff::Status> statusOf(QChar code) {
    switch (code.unicode()) {
    case u'M':
        return FileDiff::Status::modified;
    case u'T': // a file became a link or the like: the diff deletes the one and adds the other, and the
               // changes keep the added one
    case u'A':
        return FileDiff::Status::added;
    case u'D':
        return FileDiff::Status::deleted;
    case u'R':
        return FileDiff::Status::renamed;
    case u'C':
        return FileDiff::Status::copied;
    default:
        return std::nullopt;
    }
}

// The record after its first `fields` space-separated fields: the path, which may hold spaces.
std::optional<QStringView> pathAfter(QStringView record, int fields) {
    qsizetype at = 0;
    for (int field = 0; field < fields; ++field) {
        at = record.indexOf(u' ', at);
        if (at < 0) return std::nullopt;
        ++at;
    }
    if (at >= record.size()) return std::nullopt;
    return record.sliced(at);
}

FileDiff pathDiff(FileDiff::Status status, QStringView path, QStringView origin) {
    FileDiff diff;
    diff.oldPath = origin.toString();
    diff.newPath = path.toString();
    diff.status = status;
    return diff;
}

} // namespace

const QStringList& StatusEntries::arguments() {
    static const QStringList arguments{QStringLiteral("-c"),
                                       QStringLiteral("status.renames=true"),
                                       QStringLiteral("--no-optional-locks"),
                                       QStringLiteral("status"),
                                       QStringLiteral("--porcelain=v2"),
                                       QStringLiteral("-z"),
                                       QStringLiteral("--untracked-files=all")};
    return arguments;
}

StatusEntries StatusEntries::parse(QStringView output) {
    StatusEntries entries;
    const QList<QStringView> records = output.split(u'\0');
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringView record = records[i];
        if (record.size() < 3 || record[1] != u' ') continue;
        const QChar kind = record[0];
        if (kind == u'?') {
            entries.untracked.append(record.sliced(2).toString());
            continue;
        }
        // "1 XY sub mH mI mW hH hI path", "2 XY sub mH mI mW hH hI Xscore path" then the origin in
        // a record of its own, "u XY sub m1 m2 m3 mW h1 h2 h3 path".
        const int fields = kind == u'1' ? 8 : kind == u'2' ? 9 : kind == u'u' ? 10 : 0;
        if (fields == 0 || record.size() < 5) continue;
        const QStringView code = record.sliced(2, 2);
        const std::optional<QStringView> path = pathAfter(record, fields);
        QStringView origin;
        if (kind == u'2') {
            if (++i >= records.size()) break;
            origin = records[i];
        }
        if (!path) continue;
        if (kind == u'u') {
            if (std::optional<ConflictedFile> conflict = ConflictedFile::fromCode(path->toString(), code))
                entries.conflicts.append(std::move(*conflict));
            continue;
        }
        // The origin belongs to the column that renamed or copied; the other column changed the
        // file at its new path.
        const auto add = [&](QList<FileDiff>& side, QChar column) {
            const std::optional<FileDiff::Status> status = statusOf(column);
            if (!status) return;
            const bool moved = *status == FileDiff::Status::renamed || *status == FileDiff::Status::copied;
            side.append(pathDiff(*status, *path, moved && !origin.isEmpty() ? origin : *path));
        };
        add(entries.staged, code[0]);
        add(entries.unstaged, code[1]);
    }
    return entries;
}

} // namespace corvask
