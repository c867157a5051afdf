#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>

namespace corvask {

struct PtyLaunch {
    QString program;         // absolute path of the executable
    QStringList arguments;   // without argv[0]
    QString argv0;           // empty: the program's path
    QStringList environment; // "NAME=value" strings, the whole environment of the child
    QString directory;       // empty: this process's own
    int rows = 24;
    int columns = 80;
};

// One child process on a pseudo-terminal of its own: the child leads a new session with the pty as its
// controlling terminal. A reader thread collects output into a bounded buffer (a flooding child waits
// until the owner has taken it), reaps the child and carries out a stop's escalation, so nothing here
// ever blocks the owner's thread but the destructor, which stops and reaps a child still running.
class PtyProcess {
  public:
    // Both run on the reader thread. `outputPending` fires when output arrives into an empty buffer;
    // `exited` fires once, after the last output, with the exit code (128 + signal for a signal death).
    struct Callbacks {
        std::function<void()> outputPending;
        std::function<void(int status)> exited;
    };

    // Throws LaunchError when the program cannot be executed in the directory.
    PtyProcess(const PtyLaunch& launch, Callbacks callbacks);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    pid_t pid() const { return child; }
    bool hasExited() const { return exitedFlag.load(); }
    // Whether the terminal's foreground belongs to another group than the child's own: a shell
    // running a command rather than sitting at its prompt.
    bool runsForegroundJob() const;
    // The process group the terminal gives its input to now (a shell's job, or the child's own);
    // -1 once the child has ended.
    pid_t foregroundGroup() const;

    // Everything read so far (empty when nothing waits); at most `limit` bytes.
    QByteArray takeOutput(qsizetype limit);

    // Writes what the pty takes without blocking; returns the bytes written (-1 when the pty is gone).
    qsizetype writeSome(const char* data, qsizetype size);
    int descriptor() const { return master; }

    void resize(int rows, int columns);

    static constexpr int defaultGraceMs = 2000;

    // SIGHUP and SIGTERM to the process group and the terminal's foreground group now, SIGKILL after the
    // grace period, or once the child has ended, to every process of its session; returns at once.
    void stop(int graceMs = defaultGraceMs);

    // Children of every PtyProcess that are not reaped yet, or whose end is not yet reported.
    static int liveCount();
    // SIGKILL now to the process group and the session of each of them.
    static void killAllGroups();

  private:
    void readLoop();
    void wake();
    void signalGroup(int signal);

    Callbacks callbacks;
    pid_t child = -1;
    int master = -1;
    int wakePipe[2] = {-1, -1};

    std::mutex mutex;
    std::condition_variable drained;
    QByteArray pending;
    qsizetype pendingTaken = 0;        // the owner has taken pending's first bytes
    bool closing = false;              // destructor: stop waiting for the owner
    std::optional<long long> killAtMs; // monotonic deadline of SIGKILL after a stop

    std::atomic<bool> exitedFlag{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<pid_t> stoppedForeground{0}; // the foreground job's group a stop signalled
    std::thread reader;
};

} // namespace corvask
