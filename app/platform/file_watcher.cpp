/*
 * Turns batches of changed paths from a FolderWatch into one delayed handler call. The same ignore
 * test serves twice: it keeps whole folders from being watched and drops single paths from the
 * batches that arrive. The first path that passes restarts a single-shot timer, so the handler
 * runs once changes have paused.
 */
#include "app/platform/file_watcher.h"

#include "app/platform/folder_watch.h"

#include <QTimer>

namespace corvask {

namespace {

class QtTimer : public FileWatcher::Timer {
  public:
    QtTimer() {
        m_timer.setSingleShot(true);
        // A copy runs, since the handler may drop the watcher that owns this timer.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const std::function<void()> fire = m_fire;
            fire();
        });
    }
    void start(int milliseconds, std::function<void()> fire) override {
        m_fire = std::move(fire);
        // Starting a running QTimer restarts it, so a new call replaces both the old callback and
        // what was left of its wait.
        m_timer.start(milliseconds);
    }

  private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

FileWatcher::FileWatcher(const QStringList& paths, double latency, Handler handler,
                         std::unique_ptr<Timer> timer)
    : m_handler(std::move(handler)), m_pending(timer ? std::move(timer) : std::make_unique<QtTimer>()),
      m_latency(latency) {
    if (paths.isEmpty()) return;
    // A folder whose contents are all ignored is not watched at all.
    m_stream = std::make_unique<FolderWatch>(
        paths, [](const QString& folder) { return isIgnored(folder + QLatin1Char('/')); });
    QObject::connect(m_stream.get(), &FolderWatch::changed, m_stream.get(),
                     [this](const QStringList& changed) { handleEvents(changed); });
}

FileWatcher::~FileWatcher() {
    // Drops the pending call first, since the folder watch's destructor then blocks until its
    // walker thread is done.
    m_pending.reset();
    m_stream.reset();
}

// The folder patterns end in a slash, so the constructor adds one before it asks about a folder:
// "/a/node_modules" matches only as "/a/node_modules/".
bool FileWatcher::isIgnored(const QString& path) {
    static const QString objects = QStringLiteral("/.git/objects/");
    static const QString logs = QStringLiteral("/.git/logs/");
    static const QString gitFolder = QStringLiteral("/.git/");
    static const QString lock = QStringLiteral(".lock");
    static const QString nodeModules = QStringLiteral("/node_modules/");
    static const QString build = QStringLiteral("/.build/");
    static const QString derivedData = QStringLiteral("/DerivedData/");
    return path.contains(objects) || path.contains(logs) ||
           (path.contains(gitFolder) && path.endsWith(lock)) || path.contains(nodeModules) ||
           path.contains(build) || path.contains(derivedData);
}

void FileWatcher::handleEvents(const QStringList& paths) {
    for (const QString& path : paths) {
        if (!isIgnored(path)) {
            schedule();
            return;
        }
    }
}

// A latency of 0.5 becomes 500 ms, counted afresh from each call.
void FileWatcher::schedule() {
    // The pending call holds the handler, not the watcher.
    m_pending->start(int(m_latency * 1000), [handler = m_handler] { handler(); });
}

} // namespace corvask
