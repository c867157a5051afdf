/*
 * Times a snapshot of a generated repository's tree against git doing `add -A` and `write-tree`,
 * and reports the median of five runs of each.
 */
#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/repository.h"

#include <QTemporaryDir>

namespace corvask::bench {
namespace {

void snapshot(const Context& context) {
    RepoShape shape;
    shape.commits = 2;
    shape.files = context.size(50000, 200);
    shape.linesPerFile = 5;
    shape.filesPerCommit = 1;
    const QString repo = generatedRepository(context, shape);
    const Repository repository(repo);
    // Run once off the clock, so that costs only a first call pays stay out of the median.
    repository.snapshotTree();

    const double ours = medianMs(5, [&] { repository.snapshotTree(); });
    const double git = medianMs(5, [&] {
        QTemporaryDir folder;
        // A new index path for each run makes git add every file afresh and leaves the
        // repository's own index alone.
        const Environment index{{QStringLiteral("GIT_INDEX_FILE"), folder.filePath(QStringLiteral("index"))}};
        repository.git.run({QStringLiteral("add"), QStringLiteral("-A")}, std::nullopt, index);
        repository.git.run({QStringLiteral("write-tree")}, std::nullopt, index);
    });
    report(QStringLiteral("snapshot"), ours, git, 1.1);
}

} // namespace

CORVASK_BENCHMARK("snapshot", snapshot);

} // namespace corvask::bench
