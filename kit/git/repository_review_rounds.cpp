#include "kit/git/diff_parser.h"
#include "kit/git/fnv1a.h"
#include "kit/git/path_order.h"
#include "kit/git/repository.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <optional>

namespace corvask {

namespace {

QStringList refsUnder(const Git& git, const QString& prefix, const QString& format) {
    return git.run({QStringLiteral("for-each-ref"), QStringLiteral("--format=") + format, prefix})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Fills the temporary index with HEAD's tree as `read-tree HEAD` would, but starts from a copy of
// the real index so that files whose content matches keep their recorded file stats: `add` then
// hashes only what changed instead of every file of the work tree. False when that cannot be done
// (no real index, unmerged entries), with the temporary index removed again.
bool readHeadKeepingFileStats(const Git& git, const QString& temporaryIndex) {
    const QString realIndex = QDir(git.directory())
                                  .absoluteFilePath(git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                                             QStringLiteral("index")})
                                                        .remove(QLatin1Char('\n')));
    if (!QFileInfo(realIndex).isFile() || !QFile::copy(realIndex, temporaryIndex)) return false;
    try {
        git.run({QStringLiteral("read-tree"), QStringLiteral("-m"), QStringLiteral("HEAD")}, std::nullopt,
                {{QStringLiteral("GIT_INDEX_FILE"), temporaryIndex}});
        return true;
    } catch (const GitError&) {
        QFile::remove(temporaryIndex);
        return false;
    }
}

// One entry per diff, as the working-tree merge makes it when there is nothing but unstaged diffs.
QList<FileChanges> unstagedChanges(const QList<FileDiff>& diffs) {
    QHash<QString, qsizetype> indexOfPath;
    QList<FileChanges> changes;
    for (const FileDiff& diff : diffs) {
        auto found = indexOfPath.constFind(diff.newPath);
        if (found == indexOfPath.cend()) {
            found = indexOfPath.insert(diff.newPath, changes.size());
            changes.append(FileChanges(diff.newPath));
        }
        FileChanges& entry = changes[*found];
        entry.unstaged = diff;
        if (diff.isBinary) entry.unreadableReason = QStringLiteral("Binary file");
        if (diff.isConflicted) entry.unreadableReason = QStringLiteral("Conflicted");
    }
    std::stable_sort(changes.begin(), changes.end(), [](const FileChanges& a, const FileChanges& b) {
        return PathOrder::areInIncreasingOrder(a.path(), b.path());
    });
    return changes;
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
    git.run({QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--"), QStringLiteral(".")}, std::nullopt,
            index);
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
    const QString commit =
        git.run({QStringLiteral("commit-tree"), tree, QStringLiteral("-m"), QStringLiteral("corvask round %1").arg(number)})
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
    QStringList arguments{QStringLiteral("diff"), tree, snapshotTree()};
    arguments << diffOptions();
    if (ignoresWhitespace) arguments << QStringLiteral("--ignore-all-space");
    return unstagedChanges(DiffParser::parse(git.run(arguments)));
}

} // namespace corvask
