/*
 * Times DiffParser::parse on text that git printed once beforehand, so our side includes no
 * process start, while the peer runs the whole git diff each time.
 */
#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/diff_parser.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <cstdio>

namespace corvask::bench {
namespace {

// Parsing a large diff against git printing it: every changed file is one long hunk of context,
// removed and added lines.
void diffParse(const Context& context) {
    RepoShape shape;
    shape.commits = 2;
    // changes-staged soft-resets its repository and therefore uses 321 files: sharing this shape
    // would take away the second commit that HEAD~ needs here.
    shape.files = context.size(320, 4);
    shape.filesPerCommit = shape.files;
    shape.linesPerFile = context.size(500, 40);
    shape.changedLineStride = 4;
    const QString repo = generatedRepository(context, shape);
    const QStringList arguments =
        QStringList{QStringLiteral("diff"), QStringLiteral("HEAD~"), QStringLiteral("HEAD")} +
        Repository::diffOptions();
    const Git git(repo);
    const QString text = git.run(arguments);
    const qsizetype lines = text.count(QLatin1Char('\n'));
    // At full size a file gives 375 context, 125 removed and 125 added lines, and 320 files of 625
    // lines make 200,000 before any headers.
    if (!context.quick && lines < 200000)
        std::fprintf(stderr, "diff-parse: only %lld lines\n", qint64(lines));

    qsizetype parsedLines = 0;
    const auto [ours, peer] = medianPairMs(
        7,
        [&] {
            for (const FileDiff& diff : DiffParser::parse(text))
                parsedLines += diff.lineCount();
        },
        [&] { git.runData(arguments); });
    if (parsedLines == 0) std::fprintf(stderr, "diff-parse: nothing parsed\n");
    report(QStringLiteral("diff-parse"), ours, peer, 0.5);
}

} // namespace

CORVASK_BENCHMARK("diff-parse", diffParse);

} // namespace corvask::bench
