#pragma once

#include "kit/error.h"
#include "kit/process/environment.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace corvask {

// The process could not be started at all (no such directory, no such program).
class LaunchError : public Error {
  public:
    LaunchError(QString program, int errorNumber);
    // A start that failed because its working folder is gone; with where the folder went, if known.
    static LaunchError folderGone(QString folder, std::optional<QString> nowAt = std::nullopt);
    QString errorDescription() const override;
    int errorNumber() const { return error; }
    // The working folder that was gone, when that was the failure.
    const QString& missingFolder() const { return goneFolder; }

  private:
    QString program;
    int error;
    QString goneFolder;
    std::optional<QString> movedTo;
};

struct ChildProcessRequest {
    QString program;                        // absolute path
    QStringList arguments;                  // without argv[0]
    std::optional<QString> argv0;           // defaults to the program
    QString directory;                      // empty: this process's own
    std::optional<Environment> environment; // absent: this process's own
    std::optional<QByteArray> input;        // absent: standard input is /dev/null
    bool readStandardOutput = true;         // false: /dev/null
    bool readStandardError = true;          // false: /dev/null
    // When set, standard output is handed over piece by piece as it arrives instead of collected.
    // It runs on the calling thread and must not throw.
    std::function<void(QByteArrayView)> onOutput;
    // When set and it turns true, the child's group is stopped and the result is marked so.
    const std::atomic<bool>* stop = nullptr;
    int timeoutMs = -1;     // -1: no limit
    int stopGraceMs = 1000; // after SIGTERM, before SIGKILL
};

struct ChildProcessResult {
    int exitStatus = 0;    // exit code, or 128 + signal number
    bool timedOut = false; // the limit was hit; the process group was stopped
    bool stopped = false;  // the caller's stop flag turned true; the process group was stopped
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs one child in a session of its own (no controlling terminal), feeds its input and reads both
// outputs in one poll loop, so no pipe can stall another. Blocks until the child has exited and both
// outputs have closed (or the limit is hit). Throws LaunchError.
namespace ChildProcess {
ChildProcessResult run(const ChildProcessRequest& request);

// SIGHUP, SIGTERM, then SIGKILL after the grace period, to the process group; reaps the leader.
void stopGroup(pid_t leader, int graceMs);

// Called once per process before any child is started: a closed pipe must never kill us.
void ignoreBrokenPipes();
} // namespace ChildProcess

} // namespace corvask
