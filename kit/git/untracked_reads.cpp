/*
 * Lets a reader of untracked files reuse the entries of its last read while lstat still shows the
 * same file. A Read takes the clock and a shared pointer to the kept entries when it is built;
 * lookAtKept() then fills one look per kept entry, and unchanged() compares those looks with the
 * kept stamps by path. keep() puts a new object in place of the old one instead of changing it, so
 * a Read under way goes on with the entries it holds.
 */
#include "kit/git/untracked_reads.h"

#include "kit/process/byte_text.h"
#include "kit/process/parallel_loop.h"

#include <QMutexLocker>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace corvask {

namespace {

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

// Whether the two reads listed the same paths in the same order.
bool samePaths(const QList<FileChanges>& a, const QList<FileChanges>& b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const FileChanges& x, const FileChanges& y) { return x.path() == y.path(); });
}

} // namespace

UntrackedReads::Read::Read(const UntrackedReads& reads, const QString& folder)
    : m_settledAfter(reads.m_settledAfter) {
    // O_PATH opens no content: neither a FIFO's wait nor a slow device is met on the way.
    m_folderDescriptor = ::open(ByteText::encode(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    m_now = nanoseconds(now);
    const QMutexLocker lock(&reads.m_mutex);
    if (reads.m_kept && reads.m_kept->folder == folder) m_kept = reads.m_kept;
}

UntrackedReads::Read::~Read() {
    if (m_folderDescriptor >= 0) ::close(m_folderDescriptor);
}

std::optional<UntrackedReads::Stamp> UntrackedReads::Read::stampOf(const QString& path) const {
    // A folder that could not be opened gives no stamp for any path, so none of its files counts
    // as unchanged.
    if (m_folderDescriptor < 0) return std::nullopt;
    struct stat status {};
    if (::fstatat(m_folderDescriptor, ByteText::encode(path).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    Stamp stamp;
    stamp.size = status.st_size;
    stamp.modified = nanoseconds(status.st_mtim);
    stamp.changed = nanoseconds(status.st_ctim);
    stamp.inode = status.st_ino;
    stamp.device = status.st_dev;
    stamp.mode = status.st_mode;
    // The later of the two times decides. With the default of two seconds, a change 1.5 s before
    // m_now is recent and one 3 s before is not; a time after m_now gives a negative difference
    // and is recent too.
    stamp.recent = m_now - std::max(stamp.modified, stamp.changed) < m_settledAfter;
    return stamp;
}

void UntrackedReads::Read::lookAtKept() {
    if (!m_kept) return;
    // Sized before the loop, so that each turn writes only its own element and needs no lock.
    m_looks.resize(m_kept->stamps.size());
    ParallelLoop::run(qsizetype(m_looks.size()), [this](qsizetype i) {
        // Only a file that could be reused is worth the look.
        if (m_kept->stamps[size_t(i)]) m_looks[size_t(i)] = stampOf(m_kept->entries[i].path());
    });
}

std::optional<UntrackedReads::Read::Unchanged> UntrackedReads::Read::unchanged(const QString& path) const {
    if (!m_kept) return std::nullopt;
    const auto index = m_kept->indexOfPath.constFind(path);
    // The size check answers a call made without lookAtKept(), when there are no looks yet.
    if (index == m_kept->indexOfPath.cend() || size_t(*index) >= m_looks.size()) return std::nullopt;
    const std::optional<Stamp>& now = m_looks[size_t(*index)];
    const std::optional<Stamp>& then = m_kept->stamps[size_t(*index)];
    if (!now || !then || !(*now == *then)) return std::nullopt;
    return Unchanged{&m_kept->entries[*index], *now};
}

void UntrackedReads::keep(const QString& folder, const QList<FileChanges>& entries,
                          std::vector<std::optional<Stamp>> stamps) {
    auto kept = std::make_shared<Kept>();
    kept->folder = folder;
    kept->entries = entries; // shared with the caller's list, not copied
    // Entries without a stamp get an absent one, as lookAtKept() uses one index for both lists.
    stamps.resize(size_t(entries.size()));
    for (std::optional<Stamp>& stamp : stamps)
        if (stamp && stamp->recent) stamp.reset();
    kept->stamps = std::move(stamps);

    std::shared_ptr<const Kept> last;
    {
        const QMutexLocker lock(&m_mutex);
        last = m_kept;
    }
    // A refresh mostly lists the very paths of the last one: their index is kept as it was.
    if (last && last->folder == folder && samePaths(last->entries, entries)) {
        // The indexes still hold because the paths stand in the same order.
        kept->indexOfPath = last->indexOfPath;
    } else {
        kept->indexOfPath.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            kept->indexOfPath.insert(entries[i].path(), i);
    }
    const QMutexLocker lock(&m_mutex);
    m_kept = std::move(kept);
}

} // namespace corvask
