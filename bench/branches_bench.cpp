/*
 * Times Repository::branches() against git for-each-ref over heads, remotes and tags, on a
 * generated repository built before the clock starts, and reports the median of seven runs for
 * each side.
 */
#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/repository.h"
#include "kit/history/branch_ref.h"

namespace corvask::bench {
namespace {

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
    const QString repo = generatedRepository(context, shape);
    const Repository repository(repo);

    // runQuietly takes the program as the first element of its list, so mid(1) drops the prefix's
    // own first element and a plain git stands in its place. %00 puts a NUL between the fields,
    // which no ref name can hold.
    const QStringList forEachRef =
        QStringList{QStringLiteral("git")} + Git::fixedPrefix().mid(1) +
        QStringList{QStringLiteral("for-each-ref"),
                    QStringLiteral("--sort=-committerdate"),
                    QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:unix)%00%(upstream:"
                                   "short)%00%(upstream:track)"),
                    QStringLiteral("refs/heads"),
                    QStringLiteral("refs/remotes"),
                    QStringLiteral("refs/tags")};
    const double ours = medianMs(7, [&] { repository.branches(); });
    const double git = medianMs(7, [&] { runQuietly(repo, forEachRef); });
    report(QStringLiteral("branches"), ours, git, 1.2);
}

} // namespace

CORVASK_BENCHMARK("branches", branches);

} // namespace corvask::bench
