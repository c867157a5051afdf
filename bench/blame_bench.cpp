/*
 * Times the repository's blame, commits included, against git blame followed by git log, and
 * reports both medians under one name.
 */
#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "kit/history/blame.h"
#include "kit/history/commit.h"

#include <cstdio>

namespace corvask::bench {
namespace {

// Blame of one long file whose lines were last changed by many different commits, against the
// same two git commands run raw.
void blame(const Context& context) {
    const QString repo = generatedRepository(context, longFileHistory(context));
    const QString path = QStringLiteral("src/dir0/file0.txt");
    const Repository repository(repo);

    // Set by the timed body and checked after the timing.
    qsizetype commits = 0;
    const Git git(repo);
    const auto [ours, peer] = medianPairMs(
        5, [&] { commits = repository.blame(path).commits.size(); },
        [&] {
            const QString porcelain =
                git.run({QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("--"), path});
            QString hashes;
            // The size test guards line[40]. Hashes are not made unique, so a commit is passed on
            // once for each line that matches.
            for (const QStringView line : QStringView(porcelain).split(QLatin1Char('\n')))
                if (line.size() > 40 && !line.startsWith(QLatin1Char('\t')) && line[40] == QLatin1Char(' '))
                    hashes += line.left(40).toString() + QLatin1Char('\n');
            // With --no-walk git log shows the listed commits without their ancestors; the output
            // is dropped, as only the time counts.
            git.runData({QStringLiteral("log"), QStringLiteral("--no-walk=unsorted"),
                         QString::fromLatin1(Commit::format), QStringLiteral("--stdin")},
                        hashes.toUtf8());
        });
    // Only warns; the line is still reported.
    if (commits == 0) std::fprintf(stderr, "blame: no commits read\n");
    // The target is a ratio: 30 ms against git's 20 ms would just meet 1.5.
    report(QStringLiteral("blame"), ours, peer, 1.5);
}

} // namespace

CORVASK_BENCHMARK("blame", blame);

} // namespace corvask::bench
