/*
 * Keeps the fingerprint and line counts of each file together, so one miss computes both and later
 * questions about either are lookups. Tables come from single lookups or, through madeFor, from a
 * parallel pass whose results are seeded afterwards.
 */
#include "app/model/file_summaries.h"

#include "kit/process/parallel_loop.h"

namespace corvask {

namespace {

bool sameDiff(const std::optional<FileDiff>& a, const std::optional<FileDiff>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->hunks.size() == b->hunks.size() && a->hunks.constData() == b->hunks.constData() &&
           a->oldPath == b->oldPath && a->newPath == b->newPath;
}

} // namespace

bool FileSummaries::sameVersion(const FileChanges& a, const FileChanges& b) {
    // Either part can make a version new: staging a hunk changes both diffs, and a changed
    // unreadable reason counts even with no diff.
    return sameDiff(a.staged, b.staged) && sameDiff(a.unstaged, b.unstaged) &&
           a.unreadableReason == b.unreadableReason;
}

FileSummaries::Summary FileSummaries::summarize(const FileChanges& file) {
    return Summary{file.fingerprint(), {file.additions(), file.deletions()}};
}

// The reference points into the table and may dangle after the next insertion, so the public
// callers copy their field out at once.
const FileSummaries::Summary& FileSummaries::of(const FileChanges& file) const {
    auto entry = m_entries.find(file.path());
    if (entry == m_entries.end() || !sameVersion(entry->file, file))
        entry = m_entries.insert(file.path(), Entry{file, summarize(file)});
    return entry->summary;
}

void FileSummaries::seed(const QList<FileChanges>& files, const QList<Summary>& summaries) {
    // Stops at the shorter list: three files with two summaries seed two entries.
    for (qsizetype i = 0; i < files.size() && i < summaries.size(); ++i)
        m_entries.insert(files[i].path(), Entry{files[i], summaries[i]});
}

FileSummaries FileSummaries::madeFor(const QList<FileChanges>& files) {
    // Hashing and counting every changed line is the work; the pool spreads it over the cores.
    QList<Summary> summaries(files.size());
    Summary* const places = summaries.data();
    ParallelLoop::run(files.size(), [&](qsizetype i) { places[i] = summarize(files[i]); });
    FileSummaries made;
    made.m_entries.reserve(files.size());
    made.seed(files, summaries);
    return made;
}

} // namespace corvask
