#include "bench/bench.h"
#include "bench/merge_history.h"
#include "bench/repo_generator.h"

#include "kit/git/repository.h"
#include "kit/history/branch_ref.h"

namespace corvask::bench {
namespace {

void compare(const QString& name, const QString& repo) {
    const Repository repository(repo);
    // The one command the list reads.
    const QStringList forEachRef =
        QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) + BranchRef::listArguments();
    const auto [ours, git] = medianPairMs(
        7, [&] { repository.branches(); }, [&] { runQuietly(repo, forEachRef); });
    report(name, ours, git, 1.2);
}

// Many tags and tracking branches on a linear history; then the refs of a busy project, half of
// its tags annotated.
void branches(const Context& context) {
    RepoShape shape;
    shape.commits = context.size(5000, 100);
    shape.files = 20;
    shape.linesPerFile = 5;
    shape.filesPerCommit = 1;
    shape.branches = context.size(2000, 20);
    shape.tags = context.size(5000, 50);
    shape.tracking = true;
    shape.checkout = false;
    compare(QStringLiteral("branches"), generatedRepository(context, shape));
    compare(QStringLiteral("branches-merges"),
            generatedMergeHistory(context, MergeHistoryShape::busyProject(context)));
}

} // namespace

CORVASK_BENCHMARK("branches", branches);

} // namespace corvask::bench
