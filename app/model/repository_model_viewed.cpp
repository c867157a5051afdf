/*
 * Keeps the viewed marks of the selected worktree's files, moves the focus between files, and
 * discards selected lines. Marks live in the review record by worktree path and then file path,
 * and are written through the queued record save. Moving the focus takes three steps together: the
 * focused file is set, the focused hunk is cleared, and the presentation is told where to scroll.
 * Marking and finding also switch the review state to reviewing first.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/git/file_navigation.h"

namespace corvask {

// An empty list changes no mark and tells nothing, but still queues the write. With viewed set, a
// file without read lines keeps whatever mark it had.
void RepositoryModel::setViewed(const QList<FileChanges>& files, bool viewed) {
    if (!files.isEmpty()) {
        QMap<QString, QString>& marks = m_reviewState->editedRecord().viewed[m_worktreeState->selectedPath()];
        for (const FileChanges& file : files) {
            if (!viewed) marks.remove(file.path());
            // A mark is a fingerprint of the lines, which a file listed by name alone lacks.
            else if (file.linesRead)
                marks.insert(file.path(), m_changesState->summaries().fingerprint(file));
        }
        // Told once: each view rebuilds on it, and Mark All can cover tens of thousands of files.
        m_reviewState->tellRecordChanged();
    }
    // Saved as saveRecord() does.
    queueRecordWrite();
}

void RepositoryModel::markViewedAndFocusNext() {
    m_reviewState->setIsReviewing(true);
    QStringList paths;
    for (const FileChanges& file : m_changesState->changes())
        paths.append(file.path());
    const auto viewed = [this](const QString& path) { return m_reviewState->isViewedPath(path); };
    std::optional<QString> current;
    // The focus counts only while its file is still among the changes. Otherwise the search starts
    // from no file at all, and when that finds nothing there is nothing to mark.
    if (m_reviewState->focusedFile() && paths.contains(*m_reviewState->focusedFile()))
        current = m_reviewState->focusedFile();
    else
        current = FileNavigation::next(std::nullopt, paths, viewed);
    if (!current) return;
    if (!viewed(*current))
        for (const FileChanges& file : m_changesState->changes())
            if (file.path() == *current) setViewed({file}, true);
    // viewed() asks the review state at each call, so this search runs against the marks as
    // setViewed() left them.
    if (const std::optional<QString> next = FileNavigation::next(current, paths, viewed)) {
        m_reviewState->setFocusedFile(next);
        m_reviewState->setFocusedHunk(std::nullopt);
        m_presentation->setScrollTarget(next);
        return;
    }
    m_reviewState->setFocusedFile(current);
    setNotice(QStringLiteral("Every file is viewed."));
}

QCoro::Task<> RepositoryModel::discardSelectedLines() {
    // The selection as it was called; the changes as each earlier discard left them.
    const QHash<PartKey, QSet<LineRef>> selection = m_reviewState->selection();
    for (auto entry = selection.cbegin(); entry != selection.cend(); ++entry) {
        // Staged parts of the selection are passed over, as are files that are no longer among the
        // changes when their turn comes.
        if (entry.key().part != DiffPart::unstaged) continue;
        const auto file =
            std::find_if(m_changesState->changes().cbegin(), m_changesState->changes().cend(),
                         [&entry](const FileChanges& changes) { return changes.path() == entry.key().path; });
        if (file == m_changesState->changes().cend()) continue;
        QCoro::Task<> discarding = discard(*file, entry.value());
        co_await discarding;
    }
}

void RepositoryModel::findInDiff() {
    m_reviewState->setIsReviewing(true);
    m_presentation->setIsFindingInDiff(true);
}

void RepositoryModel::focusAdjacentMatch(int step) {
    const QStringList matches = m_reviewState->diffMatches();
    if (matches.isEmpty()) return;
    const qsizetype count = matches.size();
    const qsizetype index =
        m_reviewState->focusedFile() ? matches.indexOf(*m_reviewState->focusedFile()) : -1;
    QString target;
    // The second % keeps the index in range when the step goes below zero: with 3 matches, index 0
    // and step -1, -1 % 3 is -1, plus 3 is 2, so the focus wraps to the last match. Index 2 and
    // step 1 give 3 % 3, the first.
    if (index >= 0)
        target = matches.at(((index + step) % count + count) % count);
    else
        target = step >= 0 ? matches.first() : matches.last();
    m_reviewState->setFocusedFile(target);
    m_reviewState->setFocusedHunk(std::nullopt);
    m_presentation->setScrollTarget(target);
}

} // namespace corvask
