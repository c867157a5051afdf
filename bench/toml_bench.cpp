/*
 * Times MiniTOML against Python's tomllib on one generated file, each side reading and parsing it
 * the same number of times. The file is written to the context's repositories folder. MiniTOML
 * runs in this process, while tomllib runs in a child Python process that prints its own median. A
 * parse without entries or a failed child ends the program before anything is reported.
 */
#include "bench/bench.h"

#include "kit/process/child_process.h"
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/mini_toml.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace corvask::bench {
namespace {

// A configuration-like TOML text of about `bytes` bytes that tomllib accepts as it stands: tables of
// colours, strings with escapes, numbers of every form, arrays over lines, inline tables, comments.
QByteArray generatedToml(int bytes) {
    QByteArray text = "# generated settings\ntitle = \"bench\"\nimport = ['a.toml', \"b.toml\"]\n\n";
    // Whole sections are added until the size is reached, so the text can run slightly over. The
    // number in the header keeps each table unique, as TOML forbids defining one twice.
    for (int i = 0; text.size() < bytes; ++i) {
        text += "[section" + QByteArray::number(i) + ".colors.primary]\n";
        // The offset keeps the colour at six hex digits: section 0 gives 100000, section 1 gives
        // 100025, and the remainder can take it no higher than fffffe.
        text += "background = '#" + QByteArray::number(0x100000 + i * 37 % 0xEFFFFF, 16) + "' # comment\n";
        text += "foreground = \"#d8dadf\"\n";
        text += "name = \"entry \\\"" + QByteArray::number(i) + "\\\" with\\ttab\"\n";
        text += "size = " + QByteArray::number(10 + i % 7) + ".5\n";
        // The last group stays three digits long, from 1_000_100 to 1_000_999.
        text += "count = 1_000_" + QByteArray::number(100 + i % 900) + "\n";
        text += "mask = 0x" + QByteArray::number(i, 16) + "\n";
        text += "enabled = " + QByteArray(i % 2 ? "true" : "false") + "\n";
        text += "normal = [\n  '#000000', '#cc0000', # red\n  '#4e9a06', '#c4a000',\n]\n";
        text += "window = { x = " + QByteArray::number(i) +
                ", y = 2.25, title = 'w', padding = { x = 1, y = 2 } }\n";
        text += "notes = \"\"\"\nfirst line\nsecond line " + QByteArray::number(i) + "\"\"\"\n\n";
    }
    return text;
}

// Reads the file with tomllib `runs` times and prints the median milliseconds.
const char* tomllibScript = R"(
import statistics, sys, time, tomllib
path, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    start = time.perf_counter()
    with open(path, 'rb') as f:
        tomllib.load(f)
    times.append((time.perf_counter() - start) * 1000)
print(statistics.median(times))
)";

void toml(const Context& context) {
    const QString path = context.repositoriesFolder + QStringLiteral("/generated.toml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(generatedToml(context.size(1 << 20, 16 << 10)));
    // Closing flushes the buffered text, which both sides then read by path.
    file.close();

    const int runs = context.size(7, 3);
    // Set inside the timed step and read after it, so that a parse that produced nothing is
    // noticed.
    qsizetype entries = 0;
    const double ours = medianMs(runs, [&] {
        const std::optional<QString> text = ConfigFiles::read(path);
        entries = MiniTOML::parse(text.value_or(QString())).size();
    });
    if (entries == 0) std::abort();

    ChildProcessRequest request;
    request.program = QStringLiteral("/usr/bin/env");
    // With -c, sys.argv[0] is "-c" itself, so the path and the run count arrive as argv[1] and
    // argv[2].
    request.arguments = {QStringLiteral("python3"), QStringLiteral("-c"), QString::fromUtf8(tomllibScript),
                         path, QString::number(runs)};
    const ChildProcessResult result = ChildProcess::run(request);
    bool ok = false;
    // The script times only its own loop, so Python's start-up is not in this figure.
    const double peer = result.standardOutput.trimmed().toDouble(&ok);
    if (result.exitStatus != 0 || !ok) {
        std::fprintf(stderr, "tomllib failed: %s\n", result.standardError.constData());
        std::exit(1);
    }
    report(QStringLiteral("toml"), ours, peer, 1.0, QStringLiteral("tomllib"));
}

} // namespace

CORVASK_BENCHMARK("toml", toml);

} // namespace corvask::bench
