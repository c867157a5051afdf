#include "kit/git/repository.h"

#include "kit/process/byte_text.h"

#include "kit/git/bounded_file.h"
#include "kit/git/concurrent_reads.h"
#include "kit/git/diff_parser.h"
#include "kit/git/git_arguments.h"
#include "kit/git/git_error.h"
#include "kit/git/git_output.h"
#include "kit/git/path_order.h"
#include "kit/git/shared_lines.h"
#include "kit/git/untracked_reads.h"
#include "kit/git/work_tree_shards.h"
#include "kit/process/parallel_loop.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <future>
#include <sys/stat.h>

namespace corvask {

namespace {

const QString binaryReason = QStringLiteral("Binary file");
// The gits a large work tree's unstaged diff is shared out to.
constexpr int unstagedParts = 4;
const QString conflictedReason = QStringLiteral("Conflicted");
const QString typeChangedReason = QStringLiteral("Changed type: no longer a file");

QList<FileDiff> readDiff(const Repository& repository, const QStringList& command) {
    return DiffParser::parse(repository.git.run(command + repository.diffArguments()));
}

// A tracked file that something other than a file, a link or a folder replaced (a FIFO, a socket, a
// device): git cannot hash it and fails the whole diff.
bool isSpecialFile(const QString& path) {
    struct stat status {};
    if (::lstat(ByteText::encode(path).constData(), &status) != 0) return false;
    return !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode);
}

struct Unstaged {
    QList<FileDiff> diffs;
    QStringList specialFiles;
};

// The unstaged diff of a large tree, a git for each part of it side by side.
QList<FileDiff> readShardedDiff(const Repository& repository, const QList<QStringList>& shards) {
    QList<QFuture<QList<FileDiff>>> started;
    for (const QStringList& pathspecs : shards)
        started.append(ConcurrentReads::start([&repository, pathspecs] {
            return DiffParser::parse(repository.git.run(QStringList{QStringLiteral("diff")} +
                                                        repository.diffArguments() +
                                                        QStringList{QStringLiteral("--")} + pathspecs));
        }));
    ConcurrentReads reads;
    QList<FileDiff> diffs;
    for (QFuture<QList<FileDiff>>& read : started)
        diffs += reads.take(read);
    reads.finish();
    return diffs;
}

// The unstaged diff. Where a tracked file became a FIFO or the like, it is left out of git's reading
// (and never opened) and shown as a change of type without lines.
Unstaged readUnstaged(const Repository& repository) {
    const QStringList command{QStringLiteral("diff")};
    // In parts, a rename is found only inside one of them: a work tree's diff pairs a deleted file only
    // with one added with intent to add, and a pair split across parts shows as its two files.
    const QList<QStringList> shards = WorkTreeShards::split(repository.directory(), unstagedParts);
    if (!shards.isEmpty()) {
        try {
            return {readShardedDiff(repository, shards), {}};
        } catch (const GitError&) {
            // Read again whole below, where a file git cannot read is told apart.
        }
    }
    try {
        return {readDiff(repository, command), {}};
    } catch (const GitError&) {
        const QStringList changed = GitOutput::zeroSeparated(
            repository.git.run({QStringLiteral("diff"), QStringLiteral("--name-only"),
                                QStringLiteral("--no-renames"), QStringLiteral("-z")}));
        QStringList readable;
        QStringList special;
        for (const QString& path : changed)
            (isSpecialFile(repository.directory() + QLatin1Char('/') + path) ? special : readable)
                .append(path);
        if (special.isEmpty()) throw;
        QList<FileDiff> diffs;
        if (!readable.isEmpty())
            diffs = DiffParser::parse(repository.git.run(QStringList{QStringLiteral("--literal-pathspecs")} +
                                                         command + repository.diffArguments() +
                                                         QStringList{QStringLiteral("--")} + readable));
        for (const QString& path : special) {
            FileDiff diff;
            diff.oldPath = path;
            diff.newPath = path;
            diff.status = FileDiff::Status::modified;
            diff.isBinary = true;
            diffs.append(std::move(diff));
        }
        return {std::move(diffs), std::move(special)};
    }
}

QList<FileChanges> sortedByPath(QList<FileChanges> changes, PathOrder::KeptKeys* keys) {
    PathOrder::sort(
        changes, [](const FileChanges& entry) { return QStringView(entry.path()); }, keys);
    return changes;
}

// Added lines for every line of the text, as git would show the file against nothing.
FileDiff madeUpDiff(const QString& path, QString text, const QString& mode) {
    DiffHunk hunk;
    hunk.newStart = 1;
    int number = 0;
    const bool endsWithLineFeed = SharedLines::forEachLine(std::move(text), [&](QString line) {
        hunk.lines.append(DiffLine{.text = std::move(line),
                                   .oldNumber = std::nullopt,
                                   .newNumber = ++number,
                                   .kind = DiffLine::Kind::added});
    });
    hunk.lines.last().noNewlineAtEnd = !endsWithLineFeed;
    hunk.newCount = number;

    FileDiff diff;
    diff.oldPath = path;
    diff.newPath = path;
    diff.status = FileDiff::Status::added;
    diff.newMode = mode;
    diff.hunks.append(std::move(hunk));
    return diff;
}

} // namespace

QList<FileChanges> Repository::changes(DiffScope scope, const std::optional<QString>& base) const {
    const QString cached = QStringLiteral("--cached");
    const QString diff = QStringLiteral("diff");

    PathOrder::KeptKeys* const sortKeys = untrackedReads ? &untrackedReads->sortKeys() : nullptr;
    if (scope == DiffScope::staged) {
        return addWhitespaceOnlyChanges(mergeChanges(readDiff(*this, {diff, cached}), {}, {}, {}, sortKeys),
                                        {{cached}});
    }

    if (scope == DiffScope::branch && base) {
        const QString mergeBase = GitOutput::trimmingLineBreaks(git.run(
            {QStringLiteral("merge-base"), GitArguments::endOfOptions(), *base, QStringLiteral("HEAD")}));
        auto branchRead = ConcurrentReads::start([&] { return readDiff(*this, {diff, mergeBase}); });
        auto untrackedRead = ConcurrentReads::start([&] { return untrackedChanges(); });
        ConcurrentReads reads;
        const QList<FileDiff> branchDiffs = reads.take(branchRead);
        const QList<FileChanges> untracked = reads.take(untrackedRead);
        reads.finish();
        return addWhitespaceOnlyChanges(mergeChanges({}, branchDiffs, untracked, {}, sortKeys),
                                        {{mergeBase}});
    }

    auto stagedRead = ConcurrentReads::start([&] { return readDiff(*this, {diff, cached}); });
    auto unstagedRead = ConcurrentReads::start([&] { return readUnstaged(*this); });
    auto untrackedRead = ConcurrentReads::start([&] { return untrackedChanges(); });
    auto conflictRead = ConcurrentReads::start([&] { return conflictedFiles(); });
    ConcurrentReads reads;
    const QList<FileDiff> staged = reads.take(stagedRead);
    const Unstaged unstaged = reads.take(unstagedRead);
    const QList<FileChanges> untracked = reads.take(untrackedRead);
    const QList<ConflictedFile> conflicts = reads.take(conflictRead);
    reads.finish();
    QList<FileChanges> merged = mergeChanges(staged, unstaged.diffs, untracked, conflicts, sortKeys);
    for (FileChanges& entry : merged)
        if (unstaged.specialFiles.contains(entry.path())) entry.unreadableReason = typeChangedReason;
    return addWhitespaceOnlyChanges(std::move(merged), {{cached}, {}});
}

QList<FileChanges> Repository::mergeChanges(const QList<FileDiff>& staged, const QList<FileDiff>& unstaged,
                                            const QList<FileChanges>& untracked,
                                            const QList<ConflictedFile>& conflicts,
                                            PathOrder::KeptKeys* sortKeys) {
    QList<FileChanges> entries;
    QHash<QString, qsizetype> indexOfPath;
    entries.reserve(staged.size() + unstaged.size() + untracked.size() + conflicts.size());
    indexOfPath.reserve(entries.capacity());
    auto entry = [&](const QString& path) -> FileChanges& {
        auto it = indexOfPath.constFind(path);
        if (it == indexOfPath.cend()) {
            it = indexOfPath.insert(path, entries.size());
            entries.append(FileChanges(path));
        }
        return entries[*it];
    };

    for (const FileDiff& diff : staged) {
        FileChanges& changes = entry(diff.newPath);
        changes.staged = diff;
        if (diff.isBinary) changes.unreadableReason = binaryReason;
    }
    for (const FileDiff& diff : unstaged) {
        FileChanges& changes = entry(diff.newPath);
        changes.unstaged = diff;
        if (diff.isBinary) changes.unreadableReason = binaryReason;
        if (diff.isConflicted) changes.unreadableReason = conflictedReason;
    }
    for (const ConflictedFile& conflict : conflicts) {
        FileChanges& changes = entry(conflict.path);
        changes.conflict = conflict;
        changes.unreadableReason = conflictedReason;
    }
    // Copies share their lines: the untracked entries stay kept for the next read as they are.
    for (const FileChanges& untrackedEntry : untracked) {
        if (indexOfPath.contains(untrackedEntry.path())) continue;
        indexOfPath.insert(untrackedEntry.path(), entries.size());
        entries.append(untrackedEntry);
    }
    return sortedByPath(std::move(entries), sortKeys);
}

QList<ConflictedFile> Repository::conflictedFiles() const {
    // The index's unmerged entries alone: reading them needs no look at the work tree, where a status
    // would look at every tracked file beside the diff that already does. Each path's stages say
    // what each side did, as git's own status tells them apart: 1 the base, 2 ours, 3 theirs.
    static constexpr const char16_t* codeOfStages[8] = {nullptr, u"DD", u"AU", u"UD",
                                                        u"UA",   u"DU", u"AA", u"UU"};
    const QStringList records = GitOutput::zeroSeparated(
        git.run({QStringLiteral("ls-files"), QStringLiteral("--unmerged"), QStringLiteral("-z")}));
    QList<ConflictedFile> files;
    QString path;
    int stages = 0;
    const auto flush = [&] {
        if (stages == 0) return;
        if (auto file = ConflictedFile::fromCode(path, QStringView(codeOfStages[stages])))
            files.append(std::move(*file));
        stages = 0;
    };
    for (const QString& record : records) {
        // "<mode> <object> <stage>\t<path>"
        const qsizetype tab = record.indexOf(u'\t');
        if (tab < 2 || record.at(tab - 2) != u' ') continue;
        const int stage = record.at(tab - 1).unicode() - u'0';
        if (stage < 1 || stage > 3) continue;
        const QStringView named = QStringView(record).sliced(tab + 1);
        if (named != path) {
            flush();
            path = named.toString();
        }
        stages |= 1 << (stage - 1);
    }
    flush();
    PathOrder::sort(files, [](const ConflictedFile& file) { return QStringView(file.path); });
    return files;
}

QList<FileChanges> Repository::untrackedChanges() const {
    UntrackedReads* const last = untrackedReads.get();
    std::optional<UntrackedReads::Read> read;
    if (last) read.emplace(*last, directory());
    // The files the last read kept are looked at while git lists the folder.
    QFuture<void> looks = read ? QtConcurrent::run([&read] { read->lookAtKept(); }) : QFuture<void>();
    const auto looked = qScopeGuard([&looks] { looks.waitForFinished(); });
    const QStringList paths =
        GitOutput::zeroSeparated(git.run({QStringLiteral("ls-files"), QStringLiteral("--others"),
                                          QStringLiteral("--exclude-standard"), QStringLiteral("-z")}));
    looks.waitForFinished();
    // Reading and splitting the files is most of the work; the pool spreads it over the cores. Each
    // entry is filled in its place, in git's order, and never copied between threads.
    QList<FileChanges> entries;
    entries.reserve(paths.size());
    for (const QString& path : paths)
        entries.append(FileChanges(path));
    FileChanges* const places = entries.data();
    // A file that is as it was at the last read takes that read's entry; only the others are read.
    std::vector<std::optional<UntrackedReads::Stamp>> stamps(read ? size_t(entries.size()) : 0);
    std::vector<qsizetype> unread;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (read)
            if (const std::optional<UntrackedReads::Read::Unchanged> kept =
                    read->unchanged(places[i].path())) {
                places[i] = *kept->entry;
                stamps[size_t(i)] = kept->stamp;
                continue;
            }
        unread.push_back(i);
    }
    ParallelLoop::run(qsizetype(unread.size()), [&](qsizetype n) {
        const qsizetype i = unread[size_t(n)];
        // Looked at before it is read: a write in between leaves a stamp older than the file.
        if (read) stamps[size_t(i)] = read->stampOf(places[i].path());
        places[i] = untrackedChange(places[i].path());
    });
    if (last) last->keep(directory(), entries, std::move(stamps));
    return entries;
}

FileChanges Repository::untrackedChange(const QString& path) const {
    FileChanges entry(path, std::nullopt, std::nullopt, true);
    auto withReason = [&entry](QString reason) {
        entry.unreadableReason = std::move(reason);
        return entry;
    };
    using Kind = BoundedFile::Entry::Kind;
    const BoundedFile::Entry file =
        BoundedFile::inspect(directory() + QLatin1Char('/') + path, largeFileLimit);
    if (file.kind == Kind::directory) return withReason(QStringLiteral("Nested repository or submodule"));
    auto largeFile = [&](qint64 size) {
        return withReason(QStringLiteral("Large file (") +
                          QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat) + QLatin1Char(')'));
    };
    if (file.size > largeFileLimit) return largeFile(file.size);
    // A symbolic link is staged as its target's name, so that is what it shows; anything but a
    // regular file or a link is not read at all.
    const std::optional<QByteArray>& bytes = file.bytes;
    if (!bytes) return withReason(QStringLiteral("Unreadable file"));
    if (bytes->size() > largeFileLimit) return largeFile(bytes->size());
    if (bytes->contains('\0')) return withReason(binaryReason);

    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return withReason(QStringLiteral("Not UTF-8"));

    const QString mode =
        file.kind == Kind::symbolicLink ? QStringLiteral("120000") : QStringLiteral("100644");
    entry.unstaged = madeUpDiff(path, std::move(text), mode);
    return entry;
}

QList<FileChanges> Repository::addWhitespaceOnlyChanges(QList<FileChanges> changes,
                                                        const QList<QStringList>& probes) const {
    if (!ignoresWhitespace) return changes;
    const qsizetype sorted = changes.size();
    QSet<QString> known;
    known.reserve(changes.size());
    for (const FileChanges& entry : changes)
        known.insert(entry.path());
    for (const QStringList& probe : probes) {
        const QStringList paths = GitOutput::zeroSeparated(
            git.run(QStringList{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                                QStringLiteral("--no-relative")} +
                    probe));
        for (const QString& path : paths) {
            if (known.contains(path)) continue;
            known.insert(path); // only ever added once, so the growing list need not be searched
            changes.append(FileChanges(path, std::nullopt, std::nullopt, false,
                                       QStringLiteral("Only whitespace changed")));
        }
    }
    if (changes.size() == sorted) return changes;
    return sortedByPath(std::move(changes), untrackedReads ? &untrackedReads->sortKeys() : nullptr);
}

} // namespace corvask
