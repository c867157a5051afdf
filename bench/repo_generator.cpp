/*
 * Builds git repositories of a requested shape and keeps them for later runs. generatedRepository
 * names the folder by the shape's key and returns at once if it is marked complete. Otherwise it
 * collects blobs, commits and refs in one stream, feeds that to git fast-import, and then adds the
 * tracking settings and the work tree where asked. The numbers the stream returns are how later
 * entries refer to earlier ones, so a blob or commit must be added before what uses it.
 */
#include "bench/repo_generator.h"

#include "bench/import_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvask::bench {

RepoShape RepoShape::laneHistory(int commits) {
    RepoShape shape;
    shape.commits = commits;
    shape.files = 1;
    shape.linesPerFile = 1;
    shape.filesPerCommit = 0;
    // With four lanes, every multiple of 100 falls on lane 0, so all the merges land on main.
    shape.mergeEvery = 100;
    shape.lanes = 4;
    shape.checkout = false;
    return shape;
}

// A field left out here would let two shapes share a folder, and the second would be given the
// first one's repository. The last three parts appear only when set, so the default shape is
// repo-c100-f100-l50-p3-m0-b0-t0-wt. The word bare means only that no files are checked out; the
// repository still has its .git folder.
QString RepoShape::key() const {
    return QStringLiteral("repo-c%1-f%2-l%3-p%4-m%5-b%6-t%7-%8")
               .arg(commits)
               .arg(files)
               .arg(linesPerFile)
               .arg(filesPerCommit)
               .arg(mergeEvery)
               .arg(branches)
               .arg(tags)
               .arg(checkout ? QStringLiteral("wt") : QStringLiteral("bare")) +
           (changedLineStride > 0 ? QStringLiteral("-s%1").arg(changedLineStride) : QString()) +
           (lanes > 1 ? QStringLiteral("-w%1").arg(lanes) : QString()) +
           (tracking ? QStringLiteral("-r") : QString());
}

QByteArray generatedFileText(int file, int version, int lines, int stride) {
    QByteArray text;
    text.reserve(lines * 40);
    const int changed = lines > 0 ? version % lines : 0;
    for (int line = 0; line < lines; ++line) {
        text += "line ";
        text += QByteArray::number(line);
        text += " of file ";
        text += QByteArray::number(file);
        if (line == changed || (stride > 0 && line % stride == 0)) {
            text += " version ";
            text += QByteArray::number(version);
        }
        text += '\n';
    }
    return text;
}

namespace {

QByteArray filePath(int file) {
    return "src/dir" + QByteArray::number(file % 20) + "/file" + QByteArray::number(file) + ".txt";
}

} // namespace

QString generatedRepository(const Context& context, const RepoShape& shape) {
    const QString path = context.repositoriesFolder + QLatin1Char('/') + shape.key();
    if (QFileInfo::exists(path + QStringLiteral(".complete"))) return path;
    // A folder without the marker was left by a run that did not finish, so it is built again from
    // nothing.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    runQuietly(path, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--quiet"),
                      QStringLiteral("--initial-branch=main")});

    ImportStream stream;
    QList<int> commitMarks;
    QList<QPair<QByteArray, int>> initial;
    for (int file = 0; file < shape.files; ++file)
        initial.append({filePath(file), stream.blob(generatedFileText(file, 0, shape.linesPerFile,
                                                                      shape.changedLineStride))});
    // The two zeros stand where the parents go; the root commit has none.
    const int root = stream.commit("refs/heads/main", "Initial commit", 0, 0, initial);
    commitMarks << root;
    const int lanes = std::max(1, shape.lanes);
    // Every lane starts at the root, and heads and laneRefs share their index. With four lanes,
    // commit 5 follows commit 1, not commit 4.
    QList<int> heads(lanes, root);
    QList<QByteArray> laneRefs{"refs/heads/main"};
    for (int lane = 1; lane < lanes; ++lane)
        laneRefs << "refs/heads/lane-" + QByteArray::number(lane);
    int cursor = 0;
    for (int n = 1; n < shape.commits; ++n) {
        QList<QPair<QByteArray, int>> changes;
        for (int k = 0; k < shape.filesPerCommit && shape.files > 0; ++k) {
            // The cursor runs on from commit to commit, so all files get their turn: with 100
            // files and 3 per commit, commit 34 changes files 99, 0 and 1.
            const int file = cursor++ % shape.files;
            changes.append({filePath(file), stream.blob(generatedFileText(file, n, shape.linesPerFile,
                                                                          shape.changedLineStride))});
        }
        const QByteArray number = QByteArray::number(n);
        int& head = heads[n % lanes];
        const QByteArray& ref = laneRefs[n % lanes];
        if (shape.mergeEvery > 0 && n % shape.mergeEvery == 0) {
            const int side = stream.commit("refs/heads/side", "Side " + number, head, 0, changes);
            head = stream.commit(ref, "Merge side " + number, head, side, {});
        } else {
            head = stream.commit(ref, "Change " + number + "\n\nBody of change " + number, head, 0, changes);
        }
        // A merge step writes two commits but adds only the merge here, so the list has one entry
        // per step and no branch-N or tag-N points at a side commit.
        commitMarks << head;
    }
    QByteArray trackingConfig;
    for (int b = 0; b < shape.branches; ++b) {
        const QByteArray name = "branch-" + QByteArray::number(b);
        // The multiplier scatters neighbouring branches over the history: among 100 commits,
        // branches 0, 1 and 2 sit at positions 0, 19 and 38.
        const qsizetype at = (b * 7919) % commitMarks.size();
        stream.reset("refs/heads/" + name, commitMarks[at]);
        if (!shape.tracking) continue;
        // Five entries back, but not before the root: a branch at position 3 tracks the root
        // itself.
        stream.reset("refs/remotes/origin/" + name, commitMarks[std::max<qsizetype>(0, at - 5)]);
        trackingConfig += "[branch \"" + name + "\"]\n\tremote = origin\n\tmerge = refs/heads/" + name + "\n";
    }
    for (int t = 0; t < shape.tags; ++t)
        stream.reset("refs/tags/tag-" + QByteArray::number(t),
                     commitMarks[(t * 104729) % commitMarks.size()]);

    runQuietly(path, {QStringLiteral("git"), QStringLiteral("fast-import"), QStringLiteral("--quiet")},
               stream.text);
    if (shape.tracking) {
        runQuietly(path, {QStringLiteral("git"), QStringLiteral("remote"), QStringLiteral("add"),
                          QStringLiteral("origin"), QStringLiteral("/nonexistent/origin")});
        // One append gives all branches their sections, where git config would need a process for
        // each setting.
        QFile config(path + QStringLiteral("/.git/config"));
        if (!config.open(QIODevice::Append)) qFatal("cannot write %s", qPrintable(config.fileName()));
        config.write(trackingConfig);
    }
    // fast-import writes objects and refs but leaves the index and the work tree alone, so the
    // files appear only with this reset.
    if (shape.checkout)
        runQuietly(path, {QStringLiteral("git"), QStringLiteral("reset"), QStringLiteral("--hard"),
                          QStringLiteral("-q"), QStringLiteral("main")});
    // Must stay the last step: once the marker exists, later calls return the path without looking
    // inside.
    QFile(path + QStringLiteral(".complete")).open(QIODevice::WriteOnly);
    return path;
}

RepoShape longFileHistory(const Context& context) {
    RepoShape shape;
    shape.commits = context.size(2000, 20);
    shape.files = 1;
    shape.filesPerCommit = 1;
    shape.linesPerFile = context.size(10000, 200);
    return shape;
}

} // namespace corvask::bench
