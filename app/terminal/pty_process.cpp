#include "app/terminal/pty_process.h"

#include "kit/process/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvask {

namespace {

constexpr qsizetype pendingLimit = 1 << 20; // a flood waits here for the owner
constexpr qsizetype roomAgain = pendingLimit / 2;
constexpr int readSize = 1 << 16;
constexpr int pollMs = 100; // how soon a child's exit is noticed while a descendant holds the pty open

// Children not reaped yet: what quitting waits for, and kills when the wait is over.
std::mutex liveMutex;
std::set<pid_t> live;
// Reaped children whose readers have not yet reported the end: quitting waits for those too, so that
// no reader touches its terminal while the program tears down.
int reporting = 0;

// Every process of the session a child leads, whatever group it has moved to: a shell's jobs run in
// groups of their own, and a job in the background that ignores the hangup outlives its shell. The
// session keeps the child's id until the child is reaped.
void killSession(pid_t session) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && getsid(static_cast<pid_t>(pid)) == session)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(proc);
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

std::vector<QByteArray> encoded(const QStringList& list) {
    std::vector<QByteArray> out;
    out.reserve(list.size());
    for (const QString& item : list)
        out.push_back(item.toLocal8Bit());
    return out;
}

std::vector<char*> pointers(std::vector<QByteArray>& list) {
    std::vector<char*> out;
    for (QByteArray& item : list)
        out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

PtyProcess::PtyProcess(const PtyLaunch& launch, Callbacks callbacksIn) : callbacks(std::move(callbacksIn)) {
    ChildProcess::ignoreBrokenPipes();

    // Everything the child needs is built before the spawn.
    QByteArray program = launch.program.toLocal8Bit();
    QByteArray directory = launch.directory.toLocal8Bit();
    std::vector<QByteArray> argumentBytes =
        encoded(QStringList{launch.argv0.isEmpty() ? launch.program : launch.argv0} + launch.arguments);
    std::vector<QByteArray> environmentBytes = encoded(launch.environment);
    std::vector<char*> argv = pointers(argumentBytes);
    std::vector<char*> envp = pointers(environmentBytes);

    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throw LaunchError(launch.program, errno);
    const auto fail = [&](int error) {
        for (int fd : {master, wakePipe[0], wakePipe[1]})
            if (fd >= 0) close(fd);
        throw LaunchError(launch.program, error);
    };

    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) fail(errno);
    char slave[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slave, sizeof slave) != 0)
        fail(errno);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(launch.rows);
    size.ws_col = static_cast<unsigned short>(launch.columns);
    ioctl(master, TIOCSWINSZ, &size);

    // posix_spawn rather than fork: a fork copies the page tables of this whole (large) process and
    // holds its memory map meanwhile, which stalls every thread of it. The child leads a new session
    // and opens the pty first, which makes it its controlling terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int spawned =
        posix_spawn(&child, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) fail(spawned);

    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard lock(liveMutex);
        live.insert(child);
    }
    reader = std::thread([this] { readLoop(); });
}

PtyProcess::~PtyProcess() {
    if (!exitedFlag.load()) stop();
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    drained.notify_all();
    wake();
    reader.join();
    for (int fd : {master, wakePipe[0], wakePipe[1]})
        if (fd >= 0) close(fd);
}

QByteArray PtyProcess::takeOutput(qsizetype limit) {
    QByteArray out;
    bool room = false;
    {
        std::lock_guard lock(mutex);
        if (pendingTaken == 0 && pending.size() <= limit) {
            out.swap(pending);
        } else {
            // Taken from the front without moving the rest; the reader moves it once half is taken.
            out = pending.mid(pendingTaken, limit);
            pendingTaken += out.size();
            if (pendingTaken == pending.size()) {
                pending.resize(0);
                pendingTaken = 0;
            }
        }
        room = pending.size() - pendingTaken <= roomAgain;
    }
    if (room) drained.notify_all();
    return out;
}

qsizetype PtyProcess::writeSome(const char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(master, data + done, static_cast<size_t>(size - done));
        if (wrote > 0) {
            done += wrote;
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return done > 0 ? done : -1;
        }
    }
    return done;
}

void PtyProcess::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel sends SIGWINCH to the pty's foreground process group.
    ioctl(master, TIOCSWINSZ, &size);
}

bool PtyProcess::runsForegroundJob() const {
    const pid_t foreground = foregroundGroup();
    return foreground > 0 && foreground != child;
}

pid_t PtyProcess::foregroundGroup() const {
    if (exitedFlag.load()) return -1;
    return tcgetpgrp(master);
}

void PtyProcess::signalGroup(int sig) {
    if (exitedFlag.load()) return;
    // A shell runs its jobs in groups of their own; the one in the foreground goes too. Read it before
    // signalling: once the leader has gone, the terminal no longer names it.
    const pid_t foreground = tcgetpgrp(master);
    if (foreground > 0 && foreground != child) stoppedForeground.store(foreground);
    ::kill(-child, sig);
    ::kill(child, sig); // the child may have moved itself into another group
    if (const pid_t job = stoppedForeground.load(); job > 0) ::kill(-job, sig);
}

void PtyProcess::stop(int graceMs) {
    if (exitedFlag.load()) return;
    {
        std::lock_guard lock(mutex);
        if (killAtMs) return;
        killAtMs = nowMs() + graceMs;
    }
    stopRequested.store(true);
    signalGroup(SIGHUP);
    signalGroup(SIGCONT);
    signalGroup(SIGTERM);
    wake();
}

void PtyProcess::wake() {
    const char byte = 1;
    (void)!::write(wakePipe[1], &byte, 1);
}

void PtyProcess::readLoop() {
    std::vector<char> buffer(readSize);
    bool masterOpen = true;
    int waitStatus = 0;
    // Readable once the child has exited, so its end is seen at once rather than at the next poll (-1
    // on a kernel without it).
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));

    // Reads what is there; false when the pty has closed.
    auto readAvailable = [&]() {
        while (true) {
            const ssize_t got = ::read(master, buffer.data(), buffer.size());
            if (got > 0) {
                bool wasEmpty;
                {
                    std::unique_lock lock(mutex);
                    // Once full, the buffer waits to be half taken: a wake for each slice taken cost the
                    // parse of a flood more than the slice itself.
                    if (pending.size() - pendingTaken >= pendingLimit)
                        drained.wait(lock,
                                     [&] { return pending.size() - pendingTaken <= roomAgain || closing; });
                    wasEmpty = pending.size() == pendingTaken;
                    if (pendingTaken > 0 && pendingTaken >= pending.size() / 2) {
                        pending.remove(0, pendingTaken);
                        pendingTaken = 0;
                    }
                    if (!closing) pending.append(buffer.data(), got);
                }
                if (wasEmpty && callbacks.outputPending) callbacks.outputPending();
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false; // EIO: every holder of the other side has closed it
        }
    };

    while (true) {
        pollfd fds[3] = {{wakePipe[0], POLLIN, 0}, {master, POLLIN, 0}, {exitFd, POLLIN, 0}};
        if (!masterOpen) fds[1].fd = -1; // left out
        int timeout = pollMs;
        {
            std::lock_guard lock(mutex);
            if (killAtMs)
                timeout =
                    static_cast<int>(std::clamp(*killAtMs - nowMs(), 0LL, static_cast<long long>(pollMs)));
        }
        if (poll(fds, 3, timeout) < 0) fds[0].revents = fds[1].revents = 0;
        if (fds[0].revents & POLLIN) {
            char sink[64];
            while (::read(wakePipe[0], sink, sizeof sink) > 0) {
            }
        }
        if (masterOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) masterOpen = readAvailable();

        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            // Whatever the leader left behind in its group goes with it; the group id stays ours until the
            // reap. After a stop, so does the foreground job it had, which the end of the leader leaves
            // without a terminal to be signalled through.
            ::kill(-child, SIGKILL);
            if (const pid_t foreground = stoppedForeground.load(); foreground > 0)
                ::kill(-foreground, SIGKILL);
            // A stop leaves nothing the child started on its terminal, in the background or not.
            if (stopRequested.load()) killSession(child);
            // What the child wrote last may still be on its way through the line discipline: read until
            // the other side is closed everywhere, or until it has been quiet a while (a process of
            // another group may hold it open).
            const long long giveUpAt = nowMs() + 2000;
            while (masterOpen && nowMs() < giveUpAt) {
                pollfd last = {master, POLLIN, 0};
                if (poll(&last, 1, 50) <= 0) break;
                masterOpen = readAvailable();
            }
            while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            {
                std::lock_guard lock(liveMutex);
                live.erase(child);
                ++reporting;
            }
            break;
        }
        bool killNow = false;
        {
            std::lock_guard lock(mutex);
            if (killAtMs && nowMs() >= *killAtMs) {
                killNow = true;
                killAtMs = nowMs() + 60'000;
            }
        }
        if (killNow) {
            signalGroup(SIGKILL);
            killSession(child);
        }
    }
    if (exitFd >= 0) ::close(exitFd);
    exitedFlag.store(true);
    if (callbacks.exited) callbacks.exited(statusOf(waitStatus));
    std::lock_guard lock(liveMutex);
    --reporting;
}

int PtyProcess::liveCount() {
    std::lock_guard lock(liveMutex);
    return static_cast<int>(live.size()) + reporting;
}

void PtyProcess::killAllGroups() {
    std::lock_guard lock(liveMutex);
    // Each child leads its own group, and its id stays reserved until the reap takes it off this list.
    for (const pid_t group : live) {
        ::kill(-group, SIGKILL);
        killSession(group);
    }
}

} // namespace corvask
