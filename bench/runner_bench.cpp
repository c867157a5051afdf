#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/git.h"
#include "kit/git/git_request.h"
#include "kit/process/byte_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvask::bench {
namespace {

// The plainest way to run a program and read its output: posix_spawn, one pipe, waitpid.
void plainSpawn(const QString& directory, const std::vector<QByteArray>& arguments, char** environment) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const QByteArray dir = directory.toUtf8();
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[256];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
}

// NUL-terminated copies of the strings, with a null pointer after them, as exec takes them.
class CStrings {
  public:
    explicit CStrings(const QList<QByteArray>& strings) : held(strings) {
        for (const QByteArray& string : held)
            pointers.push_back(const_cast<char*>(string.constData()));
        pointers.push_back(nullptr);
    }
    char** data() { return pointers.data(); }

  private:
    QList<QByteArray> held;
    std::vector<char*> pointers;
};

// Our runner against the plainest spawn of the very command line and environment it passes (its fixed
// settings, its locale): the runner's own cost, which is what its target bounds. Beside it, what those
// settings cost git itself, against a bare `git rev-parse HEAD` spawned the same plain way: that is git's
// work on the settings, the same for any runner that passes them, so it has no target of ours.
void runner(const Context& context) {
    RepoShape shape;
    shape.commits = 10;
    const QString repo = generatedRepository(context, shape);
    const int count = context.size(1000, 20);
    const Git git(repo);
    const QStringList revParse{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    git.run(revParse);
    const std::vector<QByteArray> bare{"/usr/bin/env", "git", "rev-parse", "HEAD"};
    const ChildProcessRequest request = GitRequest::make(revParse, repo, {});
    std::vector<QByteArray> same{ByteText::encode(request.program)};
    for (const QString& argument : request.arguments)
        same.push_back(ByteText::encode(argument));
    QList<QByteArray> variables;
    for (auto it = request.environment->cbegin(); it != request.environment->cend(); ++it)
        variables.append(ByteText::encode(QString(it.key() + QLatin1Char('=') + it.value())));
    CStrings environment(variables);

    // Short batches taken in turn, so that both sides meet the same load on a busy machine; the median
    // batch, scaled to the whole count.
    const int batch = std::min(count, 25);
    const int batches = count / batch;
    const auto perCount = [&](const std::function<void()>& first, const std::function<void()>& second) {
        const auto [firstMs, secondMs] = medianPairMs(
            batches,
            [&] {
                for (int i = 0; i < batch; ++i)
                    first();
            },
            [&] {
                for (int i = 0; i < batch; ++i)
                    second();
            });
        return std::pair{firstMs * batches, secondMs * batches};
    };
    const auto [oursMs, sameMs] =
        perCount([&] { git.run(revParse); }, [&] { plainSpawn(repo, same, environment.data()); });
    report(QStringLiteral("runner"), oursMs, sameMs, 1.15, QStringLiteral("posix_spawn (same command)"));
    const auto [settingsMs, bareMs] = perCount([&] { plainSpawn(repo, same, environment.data()); },
                                               [&] { plainSpawn(repo, bare, environ); });
    std::printf("runner: git given the runner's fixed settings and environment takes %.2f ms for %d runs, "
                "bare `git rev-parse HEAD` %.2f ms (%.2f×), both spawned plainly: git's own work on the "
                "settings, not the runner's\n",
                settingsMs, count, bareMs, bareMs > 0 ? settingsMs / bareMs : 0);
    std::fflush(stdout);
}

} // namespace

CORVASK_BENCHMARK("runner", runner);

} // namespace corvask::bench
