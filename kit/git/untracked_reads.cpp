#include "kit/git/untracked_reads.h"

#include "kit/process/byte_text.h"

#include <QMutexLocker>

#include <algorithm>
#include <sys/stat.h>
#include <time.h>

namespace corvask {

namespace {

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

} // namespace

std::optional<UntrackedReads::Stamp> UntrackedReads::stampOf(const QString& path) const {
    struct stat status {};
    if (::lstat(ByteText::encode(path).constData(), &status) != 0) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Stamp stamp;
    stamp.size = status.st_size;
    stamp.modified = nanoseconds(status.st_mtim);
    stamp.changed = nanoseconds(status.st_ctim);
    stamp.inode = status.st_ino;
    stamp.device = status.st_dev;
    stamp.mode = status.st_mode;
    stamp.recent = nanoseconds(now) - std::max(stamp.modified, stamp.changed) < m_settledAfter;
    return stamp;
}

std::optional<FileChanges> UntrackedReads::reuse(const QString& folder, const QString& path,
                                                 const Stamp& stamp) const {
    const QMutexLocker lock(&m_mutex);
    if (folder != m_folder) return std::nullopt;
    const auto kept = m_kept.constFind(path);
    if (kept == m_kept.cend() || !(kept->stamp == stamp)) return std::nullopt;
    return kept->entry;
}

void UntrackedReads::keep(const QString& folder, const QList<FileChanges>& entries,
                          const std::vector<std::optional<Stamp>>& stamps) {
    QHash<QString, Kept> kept;
    kept.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size() && size_t(i) < stamps.size(); ++i) {
        const std::optional<Stamp>& stamp = stamps[size_t(i)];
        if (!stamp || stamp->recent) continue;
        kept.insert(entries[i].path(), Kept{*stamp, entries[i]});
    }
    const QMutexLocker lock(&m_mutex);
    m_folder = folder;
    m_kept = std::move(kept);
}

} // namespace corvask
