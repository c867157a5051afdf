#include "app/model/repository_model_state.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_file.h"

namespace corvask {

void RepositoryModel::toggleReview() {
    if (d->isReviewing) {
        setIsReviewing(false);
        return;
    }
    openReview(); // started here, finished by the event loop
}

void RepositoryModel::toggleTerminal() {
    if (m_presentation->hidesTerminal()) {
        m_presentation->setHidesTerminal(false);
        return;
    }
    if (!d->isReviewing) {
        setIsReviewing(true);
        openReview();
    }
    m_presentation->setHidesTerminal(true);
}

void RepositoryModel::toggleHistory() {
    if (d->isReviewing && m_presentation->showsHistory()) {
        m_presentation->setShowsHistory(false);
        if (!m_presentation->historyOpenedOverReview()) setIsReviewing(false);
        return;
    }
    m_presentation->setHistoryOpenedOverReview(d->isReviewing);
    showHistory();
}

void RepositoryModel::showHistory() {
    setIsReviewing(true);
    m_presentation->setShowsHistory(true);
    loadHistory();
}

void RepositoryModel::showFileHistory(const QString& path, HistoryFileTab tab, std::optional<int> line) {
    m_presentation->setHistoryOpenedOverReview(d->isReviewing);
    setIsReviewing(true);
    m_presentation->setShowsHistory(true);
    // The file's own log starts at once: the whole log's walk, which the file's list never shows, is
    // not waited for, nor read at all.
    m_history->pointAt(historyRepository(), d->worktreeState->selectedPath(), base());
    m_history->showFile(path, tab, line);
}

void RepositoryModel::compare(DiffScope scope) {
    setIsReviewing(true);
    m_presentation->setShowsHistory(false);
    setScope(scope);
}

QCoro::Task<> RepositoryModel::reviewSinceCommit(Commit commit) {
    m_presentation->setShowsHistory(false);
    setIsReviewing(true);
    QCoro::Task<> choosing =
        setRoundView(RoundView::sinceCommit(CommitSummary{commit.shortHash(), commit.subject, commit.date}));
    co_await choosing;
}

QList<Round> RepositoryState::rounds() const {
    return d->record.rounds.value(d->worktreeState->selectedPath());
}

void RepositoryModel::askToClearRounds() {
    if (rounds().isEmpty()) return;
    setIsReviewing(true);
    m_presentation->setConfirmsClearRounds(true);
}

bool RepositoryState::showsReviewPart() const {
    return scope() == DiffScope::branch || !d->roundView.isAll();
}

QList<DiffSection> RepositoryState::sections(const FileChanges& file) const {
    return sections(file, showsReviewPart());
}

QList<DiffSection> RepositoryState::sections(const FileChanges& file, bool showsReviewPart) {
    if (showsReviewPart) {
        if (file.unstaged) return {DiffSection{DiffPart::review, *file.unstaged}};
        if (file.staged) return {DiffSection{DiffPart::review, *file.staged}};
        return {};
    }
    QList<DiffSection> sections;
    if (file.staged) sections.append(DiffSection{DiffPart::staged, *file.staged});
    if (file.unstaged) sections.append(DiffSection{DiffPart::unstaged, *file.unstaged});
    return sections;
}

std::optional<LineTokens> RepositoryState::lineSyntax(const QString& path, DiffPart part,
                                                      const DiffLine& line) const {
    const auto entry = d->syntax.constFind(PartKey{path, part});
    if (entry == d->syntax.cend()) return std::nullopt;
    return entry->tokens(line);
}

QCoro::Task<QString> RepositoryModel::baseRevision() {
    if (const Round* round = d->roundView.round()) co_return round->tree;
    if (const CommitSummary* commit = d->roundView.commit()) co_return commit->hash;
    const std::optional<QString> base = this->base();
    if (scope() != DiffScope::branch || !base) co_return QString::fromUtf8("HEAD");
    const Repository repository(d->worktreeState->selectedPath());
    auto reading = onGitPool(this, [repository, base] { return repository.mergeBase(*base); });
    const std::optional<QString> mergeBase = co_await reading;
    co_return mergeBase.value_or(QString::fromUtf8("HEAD"));
}

QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
RepositoryModel::loadImageVersions(QString path) {
    const Repository repository(d->worktreeState->selectedPath());
    // Both sides are chosen before the first wait, against the view that asked.
    const bool fromIndex = scope() == DiffScope::staged && d->roundView.isAll();
    QCoro::Task<QString> basing = baseRevision();
    const QString base = co_await basing;
    auto readingOld = onGitPool(this, [repository, path, base] { return repository.fileData(path, base); });
    const std::optional<QByteArray> old = co_await readingOld;
    std::optional<QByteArray> current;
    if (fromIndex) {
        auto readingIndex =
            onGitPool(this, [repository, path] { return repository.fileData(path, QString()); });
        current = co_await readingIndex;
    } else {
        auto readingWorktree = onGitPool(this, [worktree = d->worktreeState->selectedPath(), path] {
            return readWorktreeFile(worktree, path);
        });
        current = co_await readingWorktree;
    }
    co_return std::make_pair(old, current);
}

} // namespace corvask
