/*
 * Starts a child with posix_spawn, moves data through its pipes in a poll loop, then reaps it and
 * turns its wait status into an exit code. The child leads a new session, and so a process group
 * with its own pid as id, which is what lets a timeout or a stop request signal its descendants as
 * well. The loop ends when the pipes have closed, when the child is gone and nothing is left to
 * read, or when the limit or the stop flag cuts it short. The child stays unreaped until after the
 * loop, so its pid remains valid for the final wait or for stopping the group.
 */
#include "kit/process/child_process.h"

#include "kit/process/byte_text.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#include <vector>

namespace corvask {

LaunchError::LaunchError(QString program, int errorNumber)
    : program(std::move(program)), error(errorNumber) {}

// Carries ENOENT like a missing program would; callers tell the two apart by missingFolder().
LaunchError LaunchError::folderGone(QString folder, std::optional<QString> nowAt) {
    LaunchError gone(QString(), ENOENT);
    gone.goneFolder = std::move(folder);
    gone.movedTo = std::move(nowAt);
    return gone;
}

QString LaunchError::errorDescription() const {
    if (movedTo)
        return QString::fromUtf8("The folder %1 no longer exists. It was moved to %2.")
            .arg(ByteText::shown(goneFolder), ByteText::shown(*movedTo));
    if (!goneFolder.isEmpty())
        return QString::fromUtf8("The folder %1 no longer exists.").arg(ByteText::shown(goneFolder));
    return QString::fromUtf8("Could not start %1: %2").arg(program, QString::fromUtf8(std::strerror(error)));
}

namespace {

// Owns both ends; -1 marks a closed one, so closing twice is harmless. Close-on-exec keeps
// children started at the same time from inheriting an end, which would hold back end of file; the
// dup2 in the child yields descriptors without that flag.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw LaunchError(QString::fromUtf8("a pipe"), errno);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Keeps the encoded strings alive for the argv and envp arrays.
struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
    void add(const QByteArray& text) { storage.push_back(text); }
    // Call it after the last add(): the array points into the stored strings and ends with the
    // null that exec expects.
    char** finish() {
        pointers.clear();
        for (auto& text : storage)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A child killed by SIGKILL (9) gives 137, as shells report it.
int statusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// True means there is nothing left to wait for: the child was reaped, or waitpid failed, in which
// case the status is left as the caller set it. A limit of 0 still checks once.
bool waitWithin(pid_t pid, int* status, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (timer.elapsed() >= ms) return false;
        QThread::usleep(2000);
    }
}

// Exited, but not reaped yet.
bool hasExited(pid_t pid) {
    // WNOWAIT leaves the exit status for the later waitpid. With WNOHANG and no exit yet, waitid
    // also returns 0, so the pid is what tells the cases apart.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

} // namespace

void ChildProcess::ignoreBrokenPipes() {
    static std::once_flag once;
    // The disposition holds for the whole process; a write to a closed pipe then fails with EPIPE,
    // which the loop in run() handles.
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// The leader must lead its own group, since the negative pid addresses the group. SIGCONT lets
// stopped members act on the SIGHUP. With a grace of 1000 ms, SIGTERM follows after at most about
// 200 ms and SIGKILL about 1000 ms after that.
void ChildProcess::stopGroup(pid_t leader, int graceMs) {
    int status = 0;
    ::kill(-leader, SIGHUP);
    ::kill(-leader, SIGCONT);
    if (waitWithin(leader, &status, std::min(graceMs, 200))) {
        ::kill(-leader, SIGKILL); // whatever the leader left behind in its group
        return;
    }
    ::kill(-leader, SIGTERM);
    if (!waitWithin(leader, &status, graceMs)) {
        ::kill(-leader, SIGKILL);
        while (waitpid(leader, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::kill(-leader, SIGKILL);
}

ChildProcessResult ChildProcess::run(const ChildProcessRequest& request) {
    ignoreBrokenPipes();

    std::optional<Pipe> out;
    std::optional<Pipe> err;
    if (request.readStandardOutput) out.emplace();
    std::optional<Pipe> in;
    if (request.readStandardError) err.emplace();
    if (request.input) in.emplace();

    SpawnActions spawn;
    // The new session makes the child a group leader, which stopGroup() depends on. Signals
    // blocked in the calling thread would stay blocked in the child, hence the empty mask.
    posix_spawnattr_setflags(&spawn.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this the child would inherit our
    // ignored SIGPIPE.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);

    auto* actions = &spawn.actions;
    if (in)
        posix_spawn_file_actions_adddup2(actions, in->read, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(actions, out->write, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (err)
        posix_spawn_file_actions_adddup2(actions, err->write, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray directory = ByteText::encode(request.directory);
    if (!request.directory.isEmpty()) posix_spawn_file_actions_addchdir_np(actions, directory.constData());

    CStrings argv;
    argv.add(ByteText::encode(request.argv0 ? *request.argv0 : request.program));
    for (const QString& argument : request.arguments)
        argv.add(ByteText::encode(argument));
    CStrings envp;
    if (request.environment) {
        for (auto it = request.environment->cbegin(); it != request.environment->cend(); ++it)
            envp.add(ByteText::encode(QString(it.key() + QLatin1Char('=') + it.value())));
    }
    // An environment that is present but empty gives the child no variables at all, unlike an
    // absent one.
    char** environment = request.environment ? envp.finish() : environ;

    pid_t pid = 0;
    const QByteArray program = ByteText::encode(request.program);
    const int failed =
        posix_spawn(&pid, program.constData(), actions, &spawn.attributes, argv.finish(), environment);
    // posix_spawn returns the error number itself rather than setting errno.
    if (failed != 0) {
        // posix_spawn says ENOENT alike for a missing program and a missing working folder.
        struct stat folder {};
        if (!request.directory.isEmpty() &&
            (::stat(directory.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
            throw LaunchError::folderGone(request.directory);
        throw LaunchError(request.program, failed);
    }

    // Output read piece by piece is large: a larger pipe lets the child write on while this reader
    // waits for its turn, instead of stopping every 64 KiB. Where the system refuses, the pipe stays.
    if (out && request.onOutput) fcntl(out->read, F_SETPIPE_SZ, 1 << 20);
    // As long as this process held a write end, reading would never reach end of file. Likewise,
    // with our copy of the input's read end open, a child that closed its input would go
    // unnoticed.
    if (out) out->closeWrite();
    if (err) err->closeWrite();
    if (in) in->closeRead();

    ChildProcessResult result;
    const QByteArray& input = request.input ? *request.input : QByteArray();
    qsizetype written = 0;
    if (in) {
        // Writable means only that there is some room. A blocking write of a large input could
        // hang here while the child itself waits for its output to be read.
        setNonBlocking(in->write);
        if (input.isEmpty()) in->closeWrite();
    }

    QElapsedTimer clock;
    clock.start();
    // A descendant the child left running (a hook's background server) may hold the outputs open long
    // after the child has gone: once it has, what it wrote is all in the pipes already.
    constexpr int exitCheckMs = 100;
    constexpr int stopCheckMs = 10;
    bool childGone = false;
    char buffer[65536];
    for (;;) {
        if (request.stop && request.stop->load()) {
            result.stopped = true;
            break;
        }
        pollfd fds[3];
        int count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        // The set is rebuilt each round, since closed pipes drop out of it; an index left at -1
        // tells the code below that the pipe was not polled.
        if (out && out->read >= 0) fds[outIndex = count++] = {out->read, POLLIN, 0};
        if (err && err->read >= 0) fds[errIndex = count++] = {err->read, POLLIN, 0};
        if (in && in->write >= 0) fds[inIndex = count++] = {in->write, POLLOUT, 0};
        if (count == 0) break;

        // A caller that can stop the child is answered within a few milliseconds.
        int wait = childGone ? 0 : request.stop ? stopCheckMs : exitCheckMs;
        if (request.timeoutMs >= 0) {
            // The limit runs from the start of the loop. With 250 ms allowed and 180 gone, the
            // poll waits 70 ms rather than 100.
            const int left = int(request.timeoutMs - clock.elapsed());
            if (left <= 0) {
                result.timedOut = true;
                break;
            }
            wait = std::min(wait, left);
        }
        const int ready = ::poll(fds, count, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            if (childGone) break; // the pipes are empty
            // The child may have written between the empty poll and its exit, so another round
            // without waiting follows before the loop gives up on the pipes.
            childGone = hasExited(pid);
            continue;
        }
        // Reads at most one buffer per round, so that the other pipes, the limit and the stop flag
        // get their turn. A hang-up is read too, because data may still be queued before the end.
        // The descriptor is the Pipe's own member: setting it to -1 takes it out of the next poll
        // and keeps the destructor from closing it again.
        auto drain = [&](int index, int& fd, QByteArray& into,
                         const std::function<void(QByteArrayView)>& handOver) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0 && handOver)
                handOver(QByteArrayView(buffer, n));
            else if (n > 0)
                into.append(buffer, n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fd);
                fd = -1;
            }
        };
        if (out) drain(outIndex, out->read, result.standardOutput, request.onOutput);
        if (err) drain(errIndex, err->read, result.standardError, {});
        if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in->write, input.constData() + written, size_t(input.size() - written));
            // A pipe may take part of the input: if 65536 of 100000 bytes go in, the next round
            // offers the other 34464.
            if (n > 0) written += n;
            // The child closed its input early: the rest is dropped, as a pipe would.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                in->closeWrite();
            else if (written >= input.size())
                in->closeWrite();
        }
    }
    // A child that still reads its input would otherwise never see its end, and the wait below
    // could last forever.
    if (in) in->closeWrite();

    int status = 0;
    // Output collected before the cut stays in the result; only the exit status is replaced by -1.
    if (result.timedOut || result.stopped) {
        stopGroup(pid, request.stopGraceMs);
        result.exitStatus = -1;
        return result;
    }
    // Closed outputs do not mean the child has exited, so the rest of the limit applies to this
    // wait as well.
    if (request.timeoutMs >= 0) {
        const int left = std::max<int>(0, int(request.timeoutMs - clock.elapsed()));
        if (!waitWithin(pid, &status, left)) {
            result.timedOut = true;
            stopGroup(pid, request.stopGraceMs);
            result.exitStatus = -1;
            return result;
        }
    } else {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    result.exitStatus = statusCode(status);
    return result;
}

} // namespace corvask
