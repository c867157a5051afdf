#include "app/platform/folder_watch.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

constexpr uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                   IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool isFolder(const QByteArray& parent, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat info;
    const QByteArray path = parent + '/' + entry->d_name;
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FolderWatch::FolderWatch(const QStringList& roots, FolderFilter skipsFolder, QObject* parent)
    : QObject(parent), m_roots(roots), m_skipsFolder(std::move(skipsFolder)) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_ready = true;
        return;
    }
    m_walker.setMaxThreadCount(1);
    // The roots are watched before the constructor returns; the trees below them fill in later.
    QStringList watchedRoots;
    for (const QString& root : roots)
        if (addWatch(root)) watchedRoots << root;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    m_walker.start([this, watchedRoots] {
        walk(watchedRoots);
        m_ready = true;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT ready(); }, Qt::QueuedConnection);
    });
}

FolderWatch::~FolderWatch() {
    m_stopping = true;
    m_walker.waitForDone();
    if (m_fd >= 0) close(m_fd);
}

void FolderWatch::waitUntilReady() {
    m_walker.waitForDone();
}

int FolderWatch::watchCount() const {
    std::lock_guard guard(m_lock);
    return int(m_folders.size());
}

bool FolderWatch::isWatching(const QString& folder) const {
    std::lock_guard guard(m_lock);
    return m_watches.contains(folder);
}

bool FolderWatch::addWatch(const QString& folder) {
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchedEvents);
    if (wd < 0) {
        m_tableFull = errno == ENOSPC;
        return false;
    }
    std::lock_guard guard(m_lock);
    // A folder moved inside the tree keeps its watch under its new path.
    if (const auto known = m_folders.constFind(wd); known != m_folders.constEnd()) m_watches.remove(*known);
    m_folders.insert(wd, folder);
    m_watches.insert(folder, wd);
    return true;
}

// Breadth first, so that when the table fills up the folders nearest the roots keep their watches.
// The given folders are watched already, or are added here first when they are new ones.
void FolderWatch::walk(const QStringList& folders) {
    m_tableFull = false;
    std::deque<QString> queue;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        if (!isWatching(folder) && !addWatch(folder)) {
            if (m_tableFull) return;
            continue;
        }
        if (!seen.contains(folder)) queue.push_back(folder);
        seen.insert(folder);
    }
    while (!queue.empty() && !m_stopping && !m_tableFull) {
        const QString folder = queue.front();
        queue.pop_front();
        const QByteArray encoded = QFile::encodeName(folder);
        DIR* directory = opendir(encoded.constData());
        if (!directory) continue;
        while (const dirent* entry = readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            if (!isFolder(encoded, entry)) continue;
            const QString child = folder + QLatin1Char('/') + QFile::decodeName(entry->d_name);
            if (seen.contains(child) || m_skipsFolder(child)) continue;
            seen.insert(child);
            if (addWatch(child))
                queue.push_back(child);
            else if (m_tableFull)
                break;
        }
        closedir(directory);
    }
}

void FolderWatch::readEvents() {
    QStringList paths;
    QStringList newFolders;
    bool overflowed = false;
    alignas(inotify_event) char buffer[64 * 1024];
    // A bounded number of reads per wake-up, so a flood of events cannot hold the main thread; the
    // notifier wakes us again for the rest.
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Folders made while events were lost are found by walking the trees again.
                overflowed = true;
                if (!m_roots.isEmpty()) paths << m_roots.first();
                continue;
            }
            QString folder;
            {
                std::lock_guard guard(m_lock);
                folder = m_folders.value(event->wd);
                if (event->mask & IN_IGNORED) {
                    m_folders.remove(event->wd);
                    // The path may already belong to a new folder of the same name.
                    if (m_watches.value(folder) == event->wd) m_watches.remove(folder);
                }
            }
            if (folder.isEmpty() || (event->mask & IN_IGNORED)) continue;
            const QString path =
                event->len > 0 ? folder + QLatin1Char('/') + QFile::decodeName(event->name) : folder;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && !m_skipsFolder(path))
                newFolders << path;
            paths << path;
        }
    }
    if (overflowed) newFolders = m_roots;
    if (!newFolders.isEmpty()) m_walker.start([this, newFolders] { walk(newFolders); });
    if (!paths.isEmpty()) Q_EMIT changed(paths);
}

} // namespace corvask
