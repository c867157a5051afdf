#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "kit/git/untracked_reads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace corvask::bench {
namespace {

// The staged scope against git printing the same staged diff: the last generated commit is undone
// into the index, so every changed line is staged.
void changesStaged(const Context& context) {
    RepoShape shape;
    shape.commits = 2;
    shape.files = context.size(321, 5); // never the shape of diff-parse: this one is reset below
    shape.filesPerCommit = shape.files;
    shape.linesPerFile = context.size(500, 40);
    shape.changedLineStride = 4;
    const QString repo = generatedRepository(context, shape);
    const Git git(repo);
    if (git.run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}).trimmed() ==
        u"2")
        runQuietly(repo, {QStringLiteral("git"), QStringLiteral("reset"), QStringLiteral("--quiet"),
                          QStringLiteral("--soft"), QStringLiteral("HEAD~")});

    const Repository repository(repo);
    qsizetype lines = 0;
    const QStringList peerArguments =
        QStringList{QStringLiteral("diff"), QStringLiteral("--cached")} + Repository::diffOptions();
    const auto [ours, peer] = medianPairMs(
        7,
        [&] {
            lines = 0;
            for (const FileChanges& entry : repository.changes(DiffScope::staged))
                lines += entry.staged->lineCount();
        },
        [&] { git.runData(peerArguments); });
    if (!context.quick && lines < 200000)
        std::fprintf(stderr, "changes-staged: only %lld lines\n", qint64(lines));
    report(QStringLiteral("changes-staged"), ours, peer, 1.5);
}

QByteArray untrackedText(int file) {
    const QByteArray line = QByteArray::number(file) + ' ' + QByteArray(49, 'u') + '\n';
    return line.repeated(200);
}

// The uncommitted scope of a tree with many untracked text files, read as a window reads it after a
// file was saved, against the raw commands it stands for: the status listing every untracked file,
// and the two diffs.
void changesUntracked(const Context& context) {
    RepoShape shape;
    shape.commits = 1;
    shape.files = 20;
    shape.filesPerCommit = 1;
    const QString repo = generatedRepository(context, shape);
    const int count = context.size(5000, 20);
    const QString folder = repo + QStringLiteral("/untracked-%1").arg(count);
    const auto fileName = [&](int file) { return folder + QStringLiteral("/file-%1.txt").arg(file); };
    if (!QFileInfo::exists(folder + QStringLiteral("/.complete"))) {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile file(fileName(i));
            if (!file.open(QIODevice::WriteOnly)) std::abort();
            file.write(untrackedText(i));
        }
        QFile mark(folder + QStringLiteral("/.complete"));
        if (!mark.open(QIODevice::WriteOnly)) std::abort();
        runQuietly(repo, {QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("echo '.complete' > .git/info/exclude")});
    }
    // What sets a window's refresh off: a file saved again. Both sides see the same tree after it.
    const auto save = [&] {
        QFile file(fileName(0));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(untrackedText(0));
    };

    // As a window's model reads it on every refresh: with what the last read made of each file.
    Repository repository(repo);
    repository.untrackedReads = std::make_shared<UntrackedReads>();
    qsizetype entries = 0;
    const auto read = [&] {
        save();
        entries = repository.changes(DiffScope::uncommitted).size();
    };
    const Git git(repo);
    const QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                             QStringLiteral("-uall")};
    const QStringList staged =
        QStringList{QStringLiteral("diff"), QStringLiteral("--cached")} + Repository::diffOptions();
    const QStringList unstaged = QStringList{QStringLiteral("diff")} + Repository::diffOptions();
    const auto peerRead = [&] {
        save();
        git.runData(status);
        git.runData(staged);
        git.runData(unstaged);
    };
    // A window refreshes again and again: the first read, which faults in the heap that 50 MB of
    // made-up lines need, is not the one that counts. The peer gets the same warm-up.
    read();
    peerRead();
    const auto [ours, peer] = medianPairMs(9, read, peerRead);
    if (entries < count) std::fprintf(stderr, "changes-untracked: only %lld entries\n", qint64(entries));
    report(QStringLiteral("changes-untracked"), ours, peer, 1.5);
}

} // namespace

CORVASK_BENCHMARK("changes-staged", changesStaged);
CORVASK_BENCHMARK("changes-untracked", changesUntracked);

} // namespace corvask::bench
