#include "bench/bench.h"
#include "bench/process_samples.h"

#include "kit/process/environment.h"
#include "kit/process/heap_policy.h"
#include "kit/process/shell_environment.h"

#include <QCoreApplication>
#ifdef CORVASK_BENCH_WIDGETS
#include <QApplication>
#endif
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>

namespace corvask::bench {
std::map<QString, Registered>& registry();
}

int main(int argc, char** argv) {
#ifdef CORVASK_BENCH_WIDGETS
    // Views are drawn off screen unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    using namespace corvask;
    // Benchmarks never read the developer's shell start-up files.
    ShellEnvironment::useFixed(ProcessEnvironment::current());
    // The heap behaves as in the program.
    HeapPolicy::keepFreedMemory();

    bench::Context context;
    context.repositoriesFolder = QDir::cleanPath(QString::fromUtf8(CORVASK_BENCH_REPOS));
    QStringList names;
    // Set by this program in the processes it starts for one benchmark each: run it right here.
    bool inProcess = false;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == QLatin1String("--quick"))
            context.quick = true;
        else if (argument == QLatin1String("--in-process"))
            inProcess = true;
        else
            names << argument;
    }
    if (context.quick) context.repositoriesFolder += QStringLiteral("/quick");
    QDir().mkpath(context.repositoriesFolder);

    auto& all = bench::registry();
    for (const QString& name : names) {
        if (!all.count(name)) {
            std::fprintf(stderr, "no benchmark named %s\n", qPrintable(name));
            return 2;
        }
    }
    QStringList chosen;
    for (const auto& [name, benchmark] : all)
        if (names.isEmpty() || names.contains(name)) chosen.append(name);
    if (inProcess || (chosen.size() == 1 && all.at(chosen.first()).processes == 1)) {
        for (const QString& name : chosen)
            all.at(name).run(context);
        return 0;
    }
    // Each benchmark runs in a process of its own, so that none measures what an earlier one left
    // behind: its heap, its threads' work still under way, its children.
    int failures = 0;
    for (const QString& name : chosen) {
        QStringList arguments{name, QStringLiteral("--in-process")};
        if (context.quick) arguments.prepend(QStringLiteral("--quick"));
        // Tiny sizes only prove that the benchmark runs, through as many processes as that takes.
        const int processes = context.quick ? std::min(all.at(name).processes, 2) : all.at(name).processes;
        std::fflush(stdout);
        const bool passed = processes > 1 ? bench::ProcessSamples::run(arguments, processes)
                                          : QProcess::execute(bench::ownProgram(), arguments) == 0;
        if (!passed) {
            std::fprintf(stderr, "%s failed\n", qPrintable(name));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
