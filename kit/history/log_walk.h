#pragma once

#include "kit/history/commit.h"
#include "kit/history/record_arena.h"
#include "kit/history/record_reader.h"
#include "kit/process/environment.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace corvask {

class LogScope;
class Repository;

// One `git log` read as a stream of pages. Without a commit-graph file, git walks the whole history
// before it prints a date-ordered log's first commit, so a fresh `git log --skip` for every page
// would walk it again each time. A walk reads git's whole output on a thread of its own, as fast as git
// prints it, into records held as their bytes, and lets git end: a git kept waiting on a full pipe
// would hold its whole walk in memory for as long as the log is shown. Pages are read into commits as
// they are taken. Taking runs from any one thread at a time; the walk stops git when it goes.
class LogWalk {
  public:
    // The log of the scope, newest first (date order), from its first commit on; with a path, only
    // the commits that touched it, following renames, in git's own order. Starts git at once; a failure
    // is thrown by the first page.
    static std::unique_ptr<LogWalk> start(const Repository& repository, const LogScope& scope,
                                          const std::optional<QString>& path);
    // The arguments of that log after "git", with `limits` after the options; and its environment.
    static QStringList arguments(const LogScope& scope, const std::optional<QString>& path,
                                 const QStringList& limits = {});
    static Environment environment(const std::optional<QString>& path);

    LogWalk(QString directory, QStringList arguments, Environment environment);
    ~LogWalk();
    LogWalk(const LogWalk&) = delete;
    LogWalk& operator=(const LogWalk&) = delete;

    // The next `count` commits, fewer only at the log's end; blocks until they are read. Throws the
    // GitError (or LaunchError) of a git that failed before they were.
    QList<Commit> take(int count);
    // At most `count` commits, as soon as any are read: blocks only until the first one is, or the log
    // has ended. Throws as `take` does when none was read.
    QList<Commit> takeArrived(int count);
    // Every commit has been taken.
    bool atEnd();
    // `take(count)` would answer at once, without waiting on git or throwing.
    bool hasPage(int count);
    // Records read and not taken yet.
    qsizetype readAhead();
    // git has ended (or was stopped), and its output is all read.
    bool gitEnded();
    // Stops git and the reading; what was read stays to be taken, and the log ends there. Never waits.
    void stop();
    bool stopped() const { return m_stop; }
    // The log's first commit, taken or not; blocks until git has printed it. Absent for an empty or
    // failed log.
    std::optional<Commit> first();

  private:
    // At most `count` commits, once `least` of them are read or the log has ended.
    QList<Commit> takeOnce(int count, int least);
    void read(const QString& directory, const QStringList& arguments, const Environment& environment);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    RecordArena m_ready;
    std::optional<Commit> m_first;
    bool m_firstRead = false; // the first record is whole, whether it could be read or not
    bool m_ended = false;
    std::exception_ptr m_failure;
    std::atomic<bool> m_stop{false};
    // Only the taking thread reads records, so names and parents stay shared from page to page.
    RecordReader m_records;
    std::thread m_reader;
};

} // namespace corvask
