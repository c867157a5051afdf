#include "app/model/repository_model_state.h"

#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/git/file_navigation.h"

namespace corvask {

void RepositoryModel::setViewed(const QList<FileChanges>& files, bool viewed) {
    if (!files.isEmpty()) {
        QMap<QString, QString>& marks =
            d->reviewState->editedRecord().viewed[d->worktreeState->selectedPath()];
        for (const FileChanges& file : files) {
            if (viewed)
                marks.insert(file.path(), d->worktreeState->fingerprints().of(file));
            else
                marks.remove(file.path());
        }
        // Told once: each view rebuilds on it, and Mark All can cover tens of thousands of files.
        Q_EMIT d->reviewState->recordChanged();
    }
    // Saved as saveRecord() does.
    queueRecordWrite();
}

void RepositoryModel::markViewedAndFocusNext() {
    d->reviewState->setIsReviewing(true);
    QStringList paths;
    for (const FileChanges& file : d->worktreeState->changes())
        paths.append(file.path());
    const auto viewed = [this](const QString& path) { return d->reviewState->isViewedPath(path); };
    std::optional<QString> current;
    if (d->reviewState->focusedFile() && paths.contains(*d->reviewState->focusedFile()))
        current = d->reviewState->focusedFile();
    else
        current = FileNavigation::next(std::nullopt, paths, viewed);
    if (!current) return;
    if (!viewed(*current))
        for (const FileChanges& file : d->worktreeState->changes())
            if (file.path() == *current) setViewed({file}, true);
    if (const std::optional<QString> next = FileNavigation::next(current, paths, viewed)) {
        d->reviewState->setFocusedFile(next);
        d->reviewState->setFocusedHunk(std::nullopt);
        m_presentation->setScrollTarget(next);
        return;
    }
    d->reviewState->setFocusedFile(current);
    setNotice(QStringLiteral("Every file is viewed."));
}

QCoro::Task<> RepositoryModel::discardSelectedLines() {
    // The selection as it was called; the changes as each earlier discard left them.
    const QHash<PartKey, QSet<LineRef>> selection = d->reviewState->selection();
    for (auto entry = selection.cbegin(); entry != selection.cend(); ++entry) {
        if (entry.key().part != DiffPart::unstaged) continue;
        const auto file =
            std::find_if(d->worktreeState->changes().cbegin(), d->worktreeState->changes().cend(),
                         [&entry](const FileChanges& changes) { return changes.path() == entry.key().path; });
        if (file == d->worktreeState->changes().cend()) continue;
        QCoro::Task<> discarding = discard(*file, entry.value());
        co_await discarding;
    }
}

void RepositoryModel::findInDiff() {
    d->reviewState->setIsReviewing(true);
    m_presentation->setIsFindingInDiff(true);
}

void RepositoryModel::focusAdjacentMatch(int step) {
    const QStringList matches = d->reviewState->diffMatches();
    if (matches.isEmpty()) return;
    const qsizetype count = matches.size();
    const qsizetype index =
        d->reviewState->focusedFile() ? matches.indexOf(*d->reviewState->focusedFile()) : -1;
    QString target;
    if (index >= 0)
        target = matches.at(((index + step) % count + count) % count);
    else
        target = step >= 0 ? matches.first() : matches.last();
    d->reviewState->setFocusedFile(target);
    d->reviewState->setFocusedHunk(std::nullopt);
    m_presentation->setScrollTarget(target);
}

} // namespace corvask
