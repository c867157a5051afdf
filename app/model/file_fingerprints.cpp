/*
 * Caches one fingerprint per path and computes it again when the file's diff has changed. A lookup
 * fills the table on demand, while madeFor computes a whole list in parallel and then seeds a
 * fresh table.
 */
#include "app/model/file_fingerprints.h"

#include "kit/process/parallel_loop.h"

namespace corvask {

namespace {

bool sameDiff(const std::optional<FileDiff>& a, const std::optional<FileDiff>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // Compares the address of the hunks, not their content, so the cost does not grow with the
    // diff. Equal hunks in separate storage merely cost another hash.
    return a->hunks.size() == b->hunks.size() && a->hunks.constData() == b->hunks.constData() &&
           a->oldPath == b->oldPath && a->newPath == b->newPath;
}

} // namespace

bool FileFingerprints::sameVersion(const FileChanges& a, const FileChanges& b) {
    return sameDiff(a.staged, b.staged) && sameDiff(a.unstaged, b.unstaged) &&
           a.unreadableReason == b.unreadableReason;
}

QString FileFingerprints::of(const FileChanges& file) const {
    auto entry = m_entries.find(file.path());
    // Keyed by path alone: a newer version replaces the older entry.
    if (entry == m_entries.end() || !sameVersion(entry->file, file))
        entry = m_entries.insert(file.path(), Entry{file, file.fingerprint()});
    return entry->fingerprint;
}

void FileFingerprints::seed(const QList<FileChanges>& files, const QStringList& fingerprints) {
    for (qsizetype i = 0; i < files.size() && i < fingerprints.size(); ++i)
        m_entries.insert(files[i].path(), Entry{files[i], fingerprints[i]});
}

FileFingerprints FileFingerprints::madeFor(const QList<FileChanges>& files) {
    // Hashing every changed line is the work; the pool spreads it over the cores.
    QStringList fingerprints(files.size());
    // Taken once before the workers start, so that none of them detaches the list; each writes
    // only its own slot.
    QString* const places = fingerprints.data();
    ParallelLoop::run(files.size(), [&](qsizetype i) { places[i] = files[i].fingerprint(); });
    FileFingerprints made;
    made.m_entries.reserve(files.size());
    made.seed(files, fingerprints);
    return made;
}

} // namespace corvask
