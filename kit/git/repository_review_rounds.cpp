#include "kit/git/diff_parser.h"
#include "kit/git/fnv1a.h"
#include "kit/git/git_output.h"
#include "kit/git/path_order.h"
#include "kit/git/repository.h"
#include "kit/process/byte_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace corvask {

namespace {

QStringList refsUnder(const Git& git, const QString& prefix, const QString& format) {
    return GitOutput::lines(
        git.run({QStringLiteral("for-each-ref"), QStringLiteral("--format=") + format, prefix}));
}

// A copy of the index that git reads as the original: with the original's modification time. Git
// trusts a recorded file stat only when the file is older than the index; a copy made later would
// hide a same-size edit made in the second in which the real index was written.
bool copyIndex(const QString& from, const QString& to) {
    // Checked once open, so what is copied is what was checked: no FIFO to wait on, no swapped file.
    const int source = ::open(ByteText::encode(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) return false;
    // Read before copying: if git rewrites the index meanwhile, the copy only looks older, which makes
    // git check more files, never fewer.
    struct stat original {};
    QFile in;
    QFile out(to);
    bool copied = ::fstat(source, &original) == 0 && S_ISREG(original.st_mode) &&
                  in.open(source, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
                  out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!in.isOpen()) ::close(source);
    while (copied && !in.atEnd()) {
        const QByteArray piece = in.read(1 << 20);
        copied = !piece.isEmpty() && out.write(piece) == piece.size();
    }
    out.close();
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (copied && ::utimensat(AT_FDCWD, ByteText::encode(to).constData(), times, 0) == 0) return true;
    QFile::remove(to);
    return false;
}

// A copied index keeps the real one's assume-unchanged and skip-worktree marks, and `add` passes over
// marked files: a round would miss their edits. The marks go, except on files a sparse checkout left
// out of the work tree, which must not be recorded as deleted.
void clearSkipMarks(const Git& git, const Environment& index) {
    const QStringList entries = GitOutput::zeroSeparated(git.run(
        {QStringLiteral("ls-files"), QStringLiteral("-v"), QStringLiteral("-z")}, std::nullopt, index));
    QByteArray assumed;
    QByteArray skipped;
    for (const QString& entry : entries) {
        if (entry.size() < 3) continue;
        const QChar tag = entry.at(0);
        const QByteArray path = entry.mid(2).toUtf8() + '\0';
        if (tag.isLower()) assumed += path;
        struct stat status {};
        if (tag.toUpper() == u'S' &&
            ::lstat(ByteText::encode(git.directory() + QLatin1Char('/') + entry.mid(2)).constData(),
                    &status) == 0)
            skipped += path;
    }
    // One mark per call: update-index applies only the first of the two to a path.
    for (const auto& [option, paths] : {std::pair{QStringLiteral("--no-assume-unchanged"), assumed},
                                        std::pair{QStringLiteral("--no-skip-worktree"), skipped}})
        if (!paths.isEmpty())
            git.runData(
                {QStringLiteral("update-index"), option, QStringLiteral("-z"), QStringLiteral("--stdin")},
                paths, index);
}

// Fills the temporary index with HEAD's tree as `read-tree HEAD` would, but starts from a copy of
// the real index so that files whose content matches keep their recorded file stats: `add` then
// hashes only what changed instead of every file of the work tree. False when that cannot be done
// (no real index, unmerged entries), with the temporary index removed again.
bool readHeadKeepingFileStats(const Git& git, const QString& temporaryIndex) {
    const QString realIndex =
        QDir(git.directory())
            .absoluteFilePath(
                git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("index")})
                    .remove(QLatin1Char('\n')));
    if (!copyIndex(realIndex, temporaryIndex)) return false;
    try {
        const Environment index{{QStringLiteral("GIT_INDEX_FILE"), temporaryIndex}};
        git.run({QStringLiteral("read-tree"), QStringLiteral("-m"), QStringLiteral("HEAD")}, std::nullopt,
                index);
        clearSkipMarks(git, index);
        return true;
    } catch (const GitError&) {
        QFile::remove(temporaryIndex);
        return false;
    }
}

const QString noCommitCheckedOut = QStringLiteral("' does not have a commit checked out");

// The folders that `add` refuses as repositories without a commit (an agent's fresh `git init`), as
// git names them, relative to the working folder. git stops at the first; a dry run that goes on past
// errors names them all.
QStringList repositoriesWithoutCommits(const Git& git, const Environment& index) {
    QString messages;
    try {
        git.run({QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--dry-run"),
                 QStringLiteral("--ignore-errors"), QStringLiteral("--"), QStringLiteral(".")},
                std::nullopt, index);
        return {};
    } catch (const GitError& error) {
        messages = error.stderrText;
    }
    QStringList folders;
    const QString prefix = QStringLiteral("error: '");
    for (const QString& line : messages.split(QLatin1Char('\n')))
        if (line.startsWith(prefix) && line.endsWith(noCommitCheckedOut))
            folders.append(line.mid(prefix.size(), line.size() - prefix.size() - noCommitCheckedOut.size()));
    return folders;
}

// Stages the whole work tree into the temporary index. A nested repository without a commit has nothing
// that a snapshot could point at, so it is left out (as far as the snapshot goes it stays as HEAD has
// it); one with commits is recorded as git records it, by its checked-out commit.
void addWorkTree(const Git& git, const Environment& index) {
    const QStringList all{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"),
                          QStringLiteral(".")};
    try {
        git.run(all, std::nullopt, index);
        return;
    } catch (const GitError& error) {
        if (!error.stderrText.contains(noCommitCheckedOut)) throw;
        const QStringList folders = repositoriesWithoutCommits(git, index);
        if (folders.isEmpty()) throw;
        QStringList arguments = all;
        for (const QString& folder : folders)
            arguments << QStringLiteral(":(exclude,literal)") + folder;
        Environment environment = index;
        environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("0"));
        git.run(arguments, std::nullopt, environment);
    }
}

} // namespace

QString Repository::roundsRefPrefix(const QString& worktreePath) {
    const QString standardized = QDir::cleanPath(QFileInfo(worktreePath).absoluteFilePath());
    return QStringLiteral("refs/corvask/rounds/") + fnv1a(standardized) + QLatin1Char('/');
}

QString Repository::snapshotTree() const {
    // A private folder, so no other user can plant or read the index next to ours; it goes with
    // this scope whether the snapshot succeeds or fails.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/corvask-XXXXXX"));
    if (!folder.isValid())
        throw PlainError(QStringLiteral("Could not create a temporary folder: %1").arg(folder.errorString()));
    const Environment index{{QStringLiteral("GIT_INDEX_FILE"),
                             folder.filePath(QStringLiteral("corvask-index-") +
                                             QUuid::createUuid().toString(QUuid::WithoutBraces))}};
    bool hasCommit = true;
    try {
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                 QStringLiteral("HEAD")});
    } catch (const GitError&) {
        hasCommit = false;
    }
    if (hasCommit && !readHeadKeepingFileStats(git, index.first()))
        git.run({QStringLiteral("read-tree"), QStringLiteral("HEAD")}, std::nullopt, index);
    addWorkTree(git, index);
    return git.run({QStringLiteral("write-tree")}, std::nullopt, index).remove(QLatin1Char('\n'));
}

Repository::RecordedRound Repository::recordRound(const QString& tree, const QString& worktreePath,
                                                  int floor) const {
    const QString prefix = roundsRefPrefix(worktreePath);
    std::optional<int> highest;
    for (const QString& last : refsUnder(git, prefix, QStringLiteral("%(refname:lstrip=4)"))) {
        bool isNumber = false;
        const int number = last.toInt(&isNumber);
        if (isNumber) highest = std::max(highest.value_or(number), number);
    }
    const int base = highest ? std::max(*highest, floor) : std::max(floor, 0);
    if (base == std::numeric_limits<int>::max())
        throw PlainError(QStringLiteral("No round number is left above %1.").arg(base));
    const int number = base + 1;
    const QString commit = git.run({QStringLiteral("commit-tree"), tree, QStringLiteral("-m"),
                                    QStringLiteral("corvask round %1").arg(number)})
                               .remove(QLatin1Char('\n'));
    // The empty old value makes the update create-only.
    git.run({QStringLiteral("update-ref"), prefix + QString::number(number), commit, QString()});
    return {number, commit};
}

void Repository::deleteRounds(const QString& worktreePath) const {
    for (const QString& ref : refsUnder(git, roundsRefPrefix(worktreePath), QStringLiteral("%(refname)")))
        git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), ref});
}

QList<FileChanges> Repository::changesSinceTree(const QString& tree) const {
    const QStringList arguments = QStringList{QStringLiteral("diff"), tree, snapshotTree()} + diffArguments();
    return mergeChanges({}, DiffParser::parse(git.run(arguments)), {}, {});
}

} // namespace corvask
