#pragma once

#include "app/terminal/pty_process.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QSocketNotifier;
class QThreadPool;

namespace corvask {

class TerminalLock;

// The program behind a terminal, on a pseudo-terminal of its own: its start (here, or with the fork on
// the pool), the writes to it, its output handed to the terminal's parse off the main thread, and its
// stop and reaping. A restart replaces the program; the one replaced is stopped and reaped, and nothing
// it still reports reaches the terminal. Lives on the main thread.
//
// Destroying it stops the program (SIGHUP and SIGTERM to the process group, SIGKILL after a grace period)
// and reaps it on a pool, without waiting for it; no parse runs once it is gone.
class TerminalProcess : public QObject {
    Q_OBJECT
  public:
    enum class Slice { parsed, none, full };
    // How the terminal takes the output. `parse` takes a slice of the program's output, off the main
    // thread, one call at a time; `parseRest` takes what is left once the program ended, on the main
    // thread, before `finished`. Output of a program that is not isCurrent is to be dropped.
    struct Parser {
        std::function<Slice(PtyProcess* from)> parse;
        std::function<void(PtyProcess* from)> parseRest;
    };

    TerminalProcess(int rows, int columns, const TerminalLock& lock, Parser parser);
    ~TerminalProcess() override;

    // Starts a process; one still running is stopped and its reports are dropped. Throws LaunchError.
    void start(const PtyLaunch& launch);
    // The same, with the fork and the wait for the exec on the pool, so the calling thread never waits
    // for them. It counts as running from the call on (or from expectStart, for a caller that prepares
    // its launch first): writes wait for the program, a terminate stops it as soon as it is there.
    // Throws LaunchError.
    void expectStart();
    QCoro::Task<> startOnPool(PtyLaunch launch);
    // Stops the process by escalation; its end is still reported through `finished`.
    void terminate();
    bool isRunning() const;
    pid_t processId() const;
    // Whether the program runs a job of its own in the foreground (a shell's command).
    bool runsForegroundJob() const;
    // The terminal's foreground process group (see PtyProcess's); -1 while nothing runs.
    pid_t foregroundGroup() const;
    // Under the terminal's lock: whether output from `from` is the program's that runs now.
    bool isCurrent(const PtyProcess* from) const { return from == process.get(); }
    // Waits at most `ms` for every parse of output in flight, of all terminals, and tells whether none is
    // left: at the end, once no process is left.
    static bool awaitParsing(int ms);

    // The terminal's size, for the program now and any started later.
    void resize(int rows, int columns);

    void setWriteHook(std::function<void(const QByteArray&)> hook) { writeHook = std::move(hook); }
    void write(const QByteArray& bytes);
    // An answer to a query, from any thread; dropped when too much waits.
    void reply(const QByteArray& bytes);

  Q_SIGNALS:
    void finished(int status); // exit code, 128 + signal number after a signal

  private:
    struct Link; // the reader thread's way back here

    void retireProcess();
    PtyProcess::Callbacks linkedCallbacks(const std::shared_ptr<Link>& link);
    void takeProcess(std::shared_ptr<PtyProcess> started, const std::shared_ptr<Link>& link, bool current);
    static bool parseOutput(const std::shared_ptr<Link>& link,
                            int mostSlices = std::numeric_limits<int>::max());
    static void startParsingOnPool(const std::shared_ptr<Link>& link);
    static QThreadPool& parsePool();
    bool onOwnThread() const;
    void processExited(PtyProcess* process, int status);
    void flushOutgoing();

    const TerminalLock& terminalLock;
    Parser parser;
    int rowCount;
    int columnCount;

    std::shared_ptr<PtyProcess> process;
    std::vector<std::shared_ptr<PtyProcess>> retired; // replaced by a restart; reaped, never reported
    std::shared_ptr<Link> startingLink;               // a start on the pool not landed yet
    std::vector<std::shared_ptr<Link>> links;         // every process's, cut when this object goes
    bool forking = false;
    bool stopWhenStarted = false;
    std::function<void(const QByteArray&)> writeHook;
    QByteArray unwritten;                        // what the pty did not take yet (main thread)
    std::atomic<qsizetype> repliesOnTheirWay{0}; // queued to the main thread from the parse
    QSocketNotifier* writable = nullptr;
};

} // namespace corvask
