#pragma once

#include <QStringList>

#include <functional>
#include <memory>

namespace corvask {

class FolderWatch;

// Tells its owner, at most once per quiet period, that something changed under a set of folders,
// leaving out the churn of git's object store and logs, lock files in git folders and dependency
// and build folders. Watching starts when the watcher is made and ends when its owner drops it; a
// dropped watcher never calls its handler. Made, used and dropped on the main thread.
class FileWatcher {
  public:
    using Handler = std::function<void()>;

    // The debounce's clock: one pending call, which a new start replaces. Tests drive their own.
    class Timer {
      public:
        virtual ~Timer() = default;
        virtual void start(int milliseconds, std::function<void()> fire) = 0;
    };

    // `latency` in seconds: the handler runs that long after the last batch of changes that held a
    // path that is not ignored.
    FileWatcher(const QStringList& paths, double latency, Handler handler, std::unique_ptr<Timer> timer = {});
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Exact, case-sensitive tests on the full path: "/.git/objects/", "/.git/logs/", a path under
    // "/.git/" that ends in ".lock", "/node_modules/", "/.build/" and "/DerivedData/".
    static bool isIgnored(const QString& path);

    // One batch of changed paths: the first one that is not ignored schedules the handler.
    void handleEvents(const QStringList& paths);

    // The folder watch behind this watcher; null when there are no paths.
    FolderWatch* stream() const { return m_stream.get(); }

  private:
    void schedule();

    std::unique_ptr<FolderWatch> m_stream;
    Handler m_handler;
    std::unique_ptr<Timer> m_pending;
    double m_latency;
};

} // namespace corvask
