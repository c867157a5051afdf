/*
 * Measures WorktreeIncludes::copy against the same job done with git and cp. It builds a temporary
 * repository with a large ignored node_modules/ and a small set of ignored .env files that
 * .worktreeinclude names. The peer lists the files matched by .worktreeinclude, lists the ignored
 * files, and copies the known .env paths with cp. Each run on either side writes into a new
 * folder, so no run finds files left by another.
 */
#include "bench/bench.h"

#include "kit/git/git.h"
#include "kit/git/worktree_includes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace corvask::bench {
namespace {

// Ends the process when the file cannot be opened, so an incomplete tree is not measured. The
// content reaches the disk when the QFile closes on return.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    file.write(content);
}

// A main worktree with many ignored files under node_modules/ that .worktreeinclude leaves out, and
// the ignored files it names; each run copies into a fresh folder.
void worktreeInclude(const Context& context) {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("main"));
    QDir().mkpath(source);
    runQuietly(source, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--quiet")});
    // Both patterns are ignored by git but .worktreeinclude repeats just the second, so
    // node_modules/ is the bulk that a copy has to pass over.
    writeFile(source + QStringLiteral("/.gitignore"), "node_modules/\n*.env\n");
    writeFile(source + QStringLiteral("/.worktreeinclude"), "*.env\n");
    const int modules = context.size(50000, 500);
    for (int i = 0; i < modules; ++i) {
        // A hundred files to a folder: file 250 becomes node_modules/p2/f250.js. The folder is
        // made at the first file of each hundred.
        const QString package = source + QStringLiteral("/node_modules/p%1").arg(i / 100);
        if (i % 100 == 0) QDir().mkpath(package);
        writeFile(package + QStringLiteral("/f%1.js").arg(i), "module.exports = 1;\n");
    }
    QStringList included;
    for (int i = 0; i < context.size(200, 20); ++i) {
        const QString path = QStringLiteral("config/d%1/f%2.env").arg(i / 20).arg(i);
        QDir().mkpath(source + QStringLiteral("/config/d%1").arg(i / 20));
        writeFile(source + QLatin1Char('/') + path, "KEY=value\n");
        // Kept relative to the source, because `cp --parents` runs there and recreates these paths
        // below the destination.
        included.append(path);
    }

    // Takes over the fixed arguments of Git's own prefix, with its first element replaced by plain
    // `git`.
    const QStringList git = QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1);
    const QStringList listIncluded =
        git + QStringList{QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--ignored"),
                          QStringLiteral("--exclude-from=") + source + QStringLiteral("/.worktreeinclude"),
                          QStringLiteral("-z")};
    // Nothing is added to the index, so `--others` covers the whole tree. This list follows the
    // standard ignore rules, the one above the patterns of .worktreeinclude.
    const QStringList listIgnored =
        git + QStringList{QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--ignored"),
                          QStringLiteral("--exclude-standard"), QStringLiteral("-z")};
    int run = 0;
    // The counter is shared by both sides, giving copy0, copy1 and so on. Making the folder is
    // timed on both sides alike.
    const auto fresh = [&] {
        const QString destination = folder.filePath(QStringLiteral("copy%1").arg(run++));
        QDir().mkpath(destination);
        return destination;
    };
    const auto [ours, peer] = medianPairMs(
        7, [&] { WorktreeIncludes::copy(source, fresh()); },
        [&] {
            const QString destination = fresh();
            runQuietly(source, listIncluded);
            runQuietly(source, listIgnored);
            runQuietly(source,
                       QStringList{QStringLiteral("cp"), QStringLiteral("-P"), QStringLiteral("--parents")} +
                           included + QStringList{destination});
        });
    report(QStringLiteral("worktree-include"), ours, peer, 1.5);
}

} // namespace

CORVASK_BENCHMARK("worktree-include", worktreeInclude);

} // namespace corvask::bench
