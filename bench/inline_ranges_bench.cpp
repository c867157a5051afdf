/*
 * Times InlineChange::ranges on pairs of changed lines against one git word diff of the same
 * lines. Random token lines and edited copies of them are kept in two parallel lists, which our
 * side reads from memory, and are also written to two files for git. Both sides add up the size of
 * what they produce, and the run fails if either total stays at zero.
 */
#include "bench/bench.h"

#include "kit/git/inline_change.h"
#include "kit/process/child_process.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace corvask::bench {
namespace {

// A line of code-like text: identifiers each followed by one separator, 200 tokens in all.
QStringList lineTokens(QRandomGenerator& random) {
    // Some words hold an underscore, digits or letters outside ASCII, so word boundaries are tried
    // on more than plain letters.
    static const QStringList names{
        QStringLiteral("value"),  QStringLiteral("count"),    QStringLiteral("index_2"),
        QStringLiteral("result"), QStringLiteral("buffer"),   QStringLiteral("offset"),
        QStringLiteral("name"),   QStringLiteral("items"),    QStringLiteral("total"),
        QStringLiteral("limit"),  QStringLiteral("x"),        QStringLiteral("size_t"),
        QStringLiteral("return"), QStringLiteral("const"),    QStringLiteral("42"),
        QStringLiteral("0x1F"),   QStringLiteral("première"), QStringLiteral("größe"),
        QStringLiteral("self"),   QStringLiteral("parse")};
    static const QStringList separators{QStringLiteral(" "), QStringLiteral("("), QStringLiteral(")"),
                                        QStringLiteral("."), QStringLiteral(","), QStringLiteral("+"),
                                        QStringLiteral(" "), QStringLiteral(" ")};
    // Names land on even indexes and separators on odd ones; edited() relies on that.
    QStringList tokens;
    for (int i = 0; i < 100; ++i)
        tokens << names[random.bounded(int(names.size()))]
               << separators[random.bounded(int(separators.size()))];
    return tokens;
}

// The same line with a few words replaced, so it keeps its 200 tokens.
QStringList edited(QStringList tokens, QRandomGenerator& random) {
    // One to four replacements. The even index, 0 to 198, always hits a name and never a
    // separator. Two draws may hit the same name, in which case the later one stays and fewer
    // words differ.
    const int changes = 1 + random.bounded(4);
    for (int c = 0; c < changes; ++c)
        tokens[2 * random.bounded(100)] = QStringLiteral("changed%1").arg(c);
    return tokens;
}

void writeFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Changed ranges of every pair of changed lines, both sides as the views ask for them, against git's
// word diff of the same two files.
void inlineRanges(const Context& context) {
    const int pairs = context.size(1000, 20);
    // A fixed seed gives the same lines in every run, so timings can be compared between runs.
    QRandomGenerator random(1729);
    QStringList before, after;
    for (int i = 0; i < pairs; ++i) {
        const QStringList tokens = lineTokens(random);
        before << tokens.join(QString());
        after << edited(tokens, random).join(QString());
    }
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("before.txt")), before);
    writeFile(folder.filePath(QStringLiteral("after.txt")), after);

    // Summed over all timed runs, not per run; the totals only serve the check for zero below.
    qsizetype ranges = 0;
    const int runs = context.size(7, 1);
    ChildProcessRequest request;
    request.program = QStringLiteral("/usr/bin/env");
    // With --no-index git compares two plain files without a repository. Their names are relative
    // to the request's directory, the temporary folder.
    request.arguments = {QStringLiteral("git"),        QStringLiteral("diff"),
                         QStringLiteral("--no-index"), QStringLiteral("--word-diff=porcelain"),
                         QStringLiteral("before.txt"), QStringLiteral("after.txt")};
    request.directory = folder.path();
    qsizetype wordDiffBytes = 0;
    const auto [ours, peer] = medianPairMs(
        runs,
        [&] {
            // One timed run covers all pairs in both directions, while git handles all lines in a
            // single process, so its start-up cost is spread over the pairs.
            for (int i = 0; i < pairs; ++i) {
                ranges += InlineChange::ranges(before[i], after[i]).size();
                ranges += InlineChange::ranges(after[i], before[i]).size();
            }
        },
        [&] { wordDiffBytes += ChildProcess::run(request).standardOutput.size(); });
    if (ranges == 0 || wordDiffBytes == 0) {
        std::fprintf(stderr, "inline-ranges: nothing compared\n");
        std::exit(1);
    }
    report(QStringLiteral("inline-ranges (%1 line pairs, both sides)").arg(pairs), ours, peer, 1.3);
}

} // namespace

CORVASK_BENCHMARK("inline-ranges", inlineRanges);

} // namespace corvask::bench
