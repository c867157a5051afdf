#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "kit/git/git.h"
#include "kit/process/shell_environment.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#include <vector>

namespace corvask::bench {
namespace {

// The plainest way to run git and read its output: posix_spawn, one pipe, waitpid.
void plainSpawn(const QString& directory) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const QByteArray dir = directory.toUtf8();
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    char* argv[] = {const_cast<char*>("/usr/bin/env"), const_cast<char*>("git"),
                    const_cast<char*>("rev-parse"), const_cast<char*>("HEAD"), nullptr};
    pid_t pid;
    posix_spawn(&pid, "/usr/bin/env", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[256];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
}

void runner(const Context& context) {
    RepoShape shape;
    shape.commits = 10;
    const QString repo = generatedRepository(context, shape);
    const int count = context.size(1000, 20);
    const Git git(repo);
    git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    const double ours = medianMs(3, [&] {
        for (int i = 0; i < count; ++i)
            git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    });
    const double plain = medianMs(3, [&] {
        for (int i = 0; i < count; ++i)
            plainSpawn(repo);
    });
    report(QStringLiteral("runner"), ours, plain, 1.15, QStringLiteral("posix_spawn"));
}

} // namespace

CORVASK_BENCHMARK("runner", runner);

} // namespace corvask::bench
