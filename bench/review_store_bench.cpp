/*
 * Times saving and loading a large review record through ReviewStore, and sets both against
 * Python's json module working on the same data. reviewStore builds the record, saves it and takes
 * the medians of further saves and loads, then runs the embedded script on the file the store
 * wrote. The script needs that file to exist and writes its own copy elsewhere, so the store's
 * saves must come first.
 */
#include "bench/bench.h"

#include "kit/process/child_process.h"
#include "kit/review/review_store.h"

#include <QTemporaryDir>

#include <cstdio>

namespace corvask::bench {
namespace {

// A record of the given size spread over a few worktrees, with texts of the lengths notes really have.
ReviewRecord largeRecord(int notes, int viewedMarks, int discards) {
    ReviewRecord record;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int worktrees = 8;
    // Notes, marks, discards, rounds, scopes and bases all take their key from here, so they meet
    // in the same eight worktrees: 0 and 8 both give project-0.
    auto worktree = [](int i) { return QStringLiteral("/home/user/src/project-%1").arg(i % worktrees); };
    for (int i = 0; i < notes; ++i) {
        // The file number is i itself, so no two notes share a file, though their line numbers
        // repeat after 900.
        ReviewNote note = ReviewNote::make(
            worktree(i), QStringLiteral("src/module%1/file%2.cpp").arg(i % 40).arg(i), ReviewNote::Side::new_,
            i % 900, QStringLiteral("    const auto value = compute(%1, \"text\");").arg(i),
            QStringLiteral("@@ -10,3 +10,3 @@\n context line\n-old line %1\n+new line %1").arg(i),
            QStringLiteral("Please rename this value and explain why it is computed twice (%1).").arg(i));
        record.notes.append(note);
    }
    // The unsigned product wraps around at 64 bits, which gives each mark a different hexadecimal
    // text of up to 16 digits without hashing anything.
    for (int i = 0; i < viewedMarks; ++i)
        record.viewed[worktree(i)][QStringLiteral("src/module%1/file%2.cpp").arg(i % 40).arg(i)] =
            QStringLiteral("%1").arg(quint64(i) * 0x9e3779b97f4a7c15ULL, 0, 16);
    for (int i = 0; i < discards; ++i) {
        const QString path = QStringLiteral("lib/part%1.c").arg(i);
        const QString patch = QStringLiteral("diff --git a/x b/x\n@@ -1 +1 @@\n-a\n+b\n");
        // Both kinds take turns: an odd i gives a line discard that carries a patch, an even one a
        // whole-file discard with two object ids.
        DiscardRecord discard =
            i % 2
                ? DiscardRecord::lineDiscard(worktree(i), path, patch)
                : DiscardRecord::wholeFileDiscard(worktree(i), path,
                                                  QStringLiteral("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"),
                                                  QStringLiteral("4b825dc642cb6eb9a060e54bf8d69288fbee4904"));
        // Each discard is one second older than the one before, so no two dates are equal and the
        // newest comes first.
        discard.date = now.addSecs(-i);
        record.discards.append(discard);
    }
    for (int w = 0; w < worktrees; ++w) {
        // The number is padded on the left to 40 characters, the length of a SHA-1 commit id:
        // round 7 gets 39 letters and a 7. The two ids of a round differ in their padding letter.
        for (int n = 1; n <= 20; ++n)
            record.rounds[worktree(w)].append(Round{n, QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('a')),
                                                    QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('b')),
                                                    now, QStringLiteral("Agent finished")});
        record.scopes[worktree(w)] = DiffScope::branch;
        record.bases[worktree(w)] = QStringLiteral("origin/main");
    }
    record.readRounds = QMap<QString, qint64>{{worktree(0), 19}};
    record.lastWorktree = worktree(0);
    return record;
}

// Python's json module on the same file: dump with sorted keys into a file, and load it back.
const char* pythonPeer = R"(
import json, statistics, sys, time
path, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path) as f:
    data = json.load(f)
def dump():
    with open(out, 'w') as f:
        json.dump(data, f, sort_keys=True, separators=(',', ':'))
def load():
    with open(path) as f:
        json.load(f)
def median(body):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        body()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
print(median(dump), median(load))
)";

void reviewStore(const Context& context) {
    const ReviewRecord record =
        largeRecord(context.size(5000, 50), context.size(40000, 400), context.size(1000, 10));
    QTemporaryDir folder;
    ReviewStore store(QStringLiteral("/home/user/src/project"), folder.path());
    const int runs = context.size(7, 1);
    // This save is not timed; it makes sure that the timed ones all replace an existing file.
    store.save(record);
    const double save = medianMs(runs, [&] { store.save(record); });
    const double load = medianMs(runs, [&] {
        // A load that lost notes would look fast, so a wrong count ends the program instead of
        // giving a figure.
        if (store.load().notes.size() != record.notes.size()) std::abort();
    });

    // The script takes its own times around dump and load, so starting the interpreter and its
    // first parse do not count against Python. It gets the same number of runs and also reports a
    // median.
    ChildProcessRequest request;
    request.program = QStringLiteral("/usr/bin/env");
    request.arguments = {QStringLiteral("python3"),
                         QStringLiteral("-c"),
                         QString::fromUtf8(pythonPeer),
                         store.url(),
                         folder.filePath(QStringLiteral("python.json")),
                         QString::number(runs)};
    const ChildProcessResult result = ChildProcess::run(request);
    // The script prints dump and then load on one line, in milliseconds: "41.2 63.5" gives 41.2
    // for the save and 63.5 for the load.
    const QList<QByteArray> times = result.standardOutput.trimmed().split(' ');
    // Without both figures there is nothing to compare with, so the program ends before either
    // line is reported.
    if (result.exitStatus != 0 || times.size() != 2) {
        std::fprintf(stderr, "python3 failed: %s\n", result.standardError.constData());
        std::exit(1);
    }
    report(QStringLiteral("review-store save"), save, times[0].toDouble(), 2, QStringLiteral("python-json"));
    report(QStringLiteral("review-store load"), load, times[1].toDouble(), 2, QStringLiteral("python-json"));
}

} // namespace

CORVASK_BENCHMARK("review-store", reviewStore);

} // namespace corvask::bench
