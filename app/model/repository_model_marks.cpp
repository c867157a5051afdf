#include "app/model/repository_model_state.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/platform/workspace.h"
#include "kit/git/github_remote.h"
#include "kit/review/note_groups.h"

#include <QSet>

namespace corvask {

bool RepositoryModel::showsReviewPart() const {
    return scope() == DiffScope::branch || !d->roundView.isAll();
}

bool RepositoryModel::isViewed(const FileChanges& file) const {
    // The lookup comes first: most files carry no mark, and a fingerprint reads every changed line.
    const auto marks = d->record.viewed.constFind(d->selectedPath);
    if (marks == d->record.viewed.cend()) return false;
    const auto mark = marks->constFind(file.path());
    return mark != marks->cend() && *mark == file.fingerprint();
}

bool RepositoryModel::changedSinceViewed(const FileChanges& file) const {
    const auto marks = d->record.viewed.constFind(d->selectedPath);
    if (marks == d->record.viewed.cend()) return false;
    const auto mark = marks->constFind(file.path());
    return mark != marks->cend() && *mark != file.fingerprint();
}

void RepositoryModel::setViewed(const QList<FileChanges>& files, bool viewed) {
    QMap<QString, QString>& marks = d->record.viewed[d->selectedPath];
    for (const FileChanges& file : files) {
        if (viewed)
            marks.insert(file.path(), file.fingerprint());
        else
            marks.remove(file.path());
    }
    if (marks.isEmpty()) d->record.viewed.remove(d->selectedPath);
    saveRecord();
}

qsizetype RepositoryModel::fileNoteCount(const QString& path) const {
    qsizetype count = 0;
    for (const ReviewNote& note : d->record.notes)
        if (note.worktree == d->selectedPath && note.path == path && note.isUnresolved()) ++count;
    return count;
}

QList<DiffSection> RepositoryModel::sections(const FileChanges& file) const {
    QList<DiffSection> shown;
    if (showsReviewPart()) {
        if (file.unstaged)
            shown.append({DiffPart::review, *file.unstaged});
        else if (file.staged)
            shown.append({DiffPart::review, *file.staged});
        return shown;
    }
    if (file.staged) shown.append({DiffPart::staged, *file.staged});
    if (file.unstaged) shown.append({DiffPart::unstaged, *file.unstaged});
    return shown;
}

void RepositoryModel::deleteNotes(const QList<ReviewNote>& notes) {
    QSet<QUuid> ids;
    for (const ReviewNote& note : notes)
        ids.insert(note.id);
    d->record.notes.removeIf([&ids](const ReviewNote& note) { return ids.contains(note.id); });
    saveRecord();
}

QCoro::Task<> RepositoryModel::ignore(QString pattern) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Ignore"),
                     [pattern](const Repository& repository) { repository.addToGitignore(pattern); });
    if (co_await running)
        setNotice(QString::fromUtf8("Added ") + pattern + QString::fromUtf8(" to .gitignore."));
}

QCoro::Task<> RepositoryModel::openPullRequestPage() {
    if (!d->branch) co_return;
    const QString branch = *d->branch;
    const Repository repository(d->selectedPath);
    auto reading = onGitPool(this, [repository] { return repository.originURL(); });
    const std::optional<QString> origin = co_await reading;
    if (!origin) co_return;
    const std::optional<QUrl> page = GitHubRemote::compareURL(*origin, branch);
    if (!page) {
        setNotice(QString::fromUtf8("Origin is not on GitHub, so there is no pull request page to open."));
        co_return;
    }
    Workspace::open(*page);
}

void RepositoryModel::reportEditorFallback(const QString& command, bool notFound) {
    if (notFound)
        setNotice(command +
                  QStringLiteral(" was not found on your login shell's PATH, so the file opened in its "
                                 "default app. Install its command line tool, or pick another editor "
                                 "in Settings."));
    else
        setNotice(command + QStringLiteral(" could not open the file, so it opened in its default app."));
}

} // namespace corvask
