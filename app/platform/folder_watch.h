#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <mutex>

class QSocketNotifier;

namespace corvask {

// Watches folder trees with inotify: one watch per folder, the roots first (so they keep their
// watches when the system's table fills up), the folders below them added off the main thread,
// breadth first, and new folders added as they appear. Reports each read of the event queue as one
// batch of full paths, on the main thread. A queue overflow reports the first root, since anything
// may have changed, and walks the trees again for folders made meanwhile.
class FolderWatch : public QObject {
    Q_OBJECT

  public:
    // Says whether the tree below a folder is left unwatched (the folder itself is not watched either).
    using FolderFilter = std::function<bool(const QString& folder)>;

    FolderWatch(const QStringList& roots, FolderFilter skipsFolder, QObject* parent = nullptr);
    ~FolderWatch() override;

    // False when inotify could not be started; such a watch never reports anything.
    bool isValid() const { return m_fd >= 0; }
    // True once the first walk over every root has finished.
    bool isReady() const { return m_ready.load(); }
    // Blocks until every walk started so far has finished (tests and benchmarks).
    void waitUntilReady();
    int watchCount() const;
    bool isWatching(const QString& folder) const;

  Q_SIGNALS:
    void changed(const QStringList& paths);
    void ready();

  private:
    void walk(const QStringList& folders);
    bool addWatch(const QString& folder);
    void readEvents();

    QStringList m_roots;
    FolderFilter m_skipsFolder;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QThreadPool m_walker;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_tableFull{false};
    mutable std::mutex m_lock;
    QHash<int, QString> m_folders; // watch descriptor -> folder
    QHash<QString, int> m_watches; // folder -> watch descriptor
};

} // namespace corvask
