#include "app/model/history_model.h"

#include "app/model/assign_changed.h"
#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "kit/history/blame_records.h"

#include <QPointer>

namespace corvask {

QCoro::Task<> HistoryModel::showFile(QString path, FileTab tab, std::optional<int> line) {
    // The list that log was read for goes: its git would only slow the file's own.
    stopReading();
    // The file's gits start before anyone is told of the file, so that the views turn to it (the
    // file's column is built then) while git reads.
    const bool fileMoved = assignQuietly(m_file, std::optional<QString>(std::move(path)));
    const bool tabMoved = assignQuietly(m_fileTab, std::move(tab));
    const bool lineMoved = assignQuietly(m_targetLine, std::move(line));
    const bool queryCleared = assignQuietly(m_query, QString());
    const bool listEmptied = assignQuietly(m_commits, CommitLog());
    QCoro::Task<> loading = reloadWithBlame();
    for (const auto& [moved, changed] : {std::pair{fileMoved, &HistoryModel::fileChanged},
                                         std::pair{tabMoved, &HistoryModel::fileTabChanged},
                                         std::pair{lineMoved, &HistoryModel::targetLineChanged},
                                         std::pair{queryCleared, &HistoryModel::queryChanged},
                                         std::pair{listEmptied, &HistoryModel::commitsChanged}})
        if (moved) Q_EMIT(this->*changed)();
    co_await loading;
}

// A blame on screen runs beside the file's log, its git started first since the tab waits on it;
// one on another tab waits, so the log comes first.
QCoro::Task<> HistoryModel::reloadWithBlame() {
    if (m_file && m_fileTab == FileTab::blame) {
        QCoro::Task<> blaming = loadBlame();
        QCoro::Task<> reloading = reload();
        co_await blaming;
        co_await reloading;
        co_return;
    }
    QPointer<HistoryModel> self(this);
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (!self || !m_file) co_return;
    QCoro::Task<> blaming = loadBlame();
    co_await blaming;
}

QCoro::Task<> HistoryModel::loadBlame() {
    if (!m_repository || !m_file) co_return;
    QPointer<HistoryModel> self(this);
    const Repository repository = *m_repository;
    const QString path = *m_file;
    const quint64 loadGeneration = m_loadGeneration;
    auto blameRead =
        onGitPool(this, [repository, path] { return BlameRecords::ownFields(repository, path); });
    std::optional<Blame> blame;
    std::optional<QString> failure;
    try {
        blame = co_await blameRead;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!self) co_return;
    // The same path in another worktree is another file.
    if (m_file != path || loadGeneration != m_loadGeneration) co_return;
    if (failure) {
        failBlame(*failure);
        co_return;
    }
    // The first screen comes from the blame's own fields; the whole records (bodies name the agents
    // the shares count) follow from one log of the commits not already held. Shares are only ever
    // counted from whole records, so a blame with shares holds whole ones.
    const QHash<QString, Commit> held =
        m_blame && !m_shares.isEmpty() ? m_blame->commits : QHash<QString, Commit>();
    QList<QString> missing;
    for (auto each = blame->commits.begin(); each != blame->commits.end(); ++each) {
        const auto found = held.constFind(each.key());
        if (found != held.cend())
            *each = *found;
        else
            missing.append(each.key());
    }
    auto wholeRead =
        onGitPool(this, [repository, missing] { return BlameRecords::whole(repository, missing); });
    const QList<BlameLine> lines = blame->lines;
    // Asked again while none is configured, so an address set later is picked up; after the blame, so
    // its git does not slow the blame's, and beside the records.
    const bool asksEmail = !m_yourEmail;
    const QList<AuthorShare> shares = missing.isEmpty() && !asksEmail
                                          ? blame->authorShares(m_yourEmail, namedPeople)
                                          : QList<AuthorShare>();
    assign(m_blame, std::move(blame), &HistoryModel::blameChanged);
    assign(m_shares, shares, &HistoryModel::sharesChanged);
    assign(m_blameError, std::optional<QString>(), &HistoryModel::blameErrorChanged);
    if (asksEmail) {
        auto emailRead = onGitPool(this, [repository] { return repository.userEmail(); });
        const std::optional<QString> email = co_await emailRead;
        if (!self) co_return;
        if (!m_yourEmail) m_yourEmail = email;
        if (missing.isEmpty()) {
            if (m_file != path || !m_blame || m_blame->lines != lines) co_return;
            assign(m_shares, m_blame->authorShares(m_yourEmail, namedPeople), &HistoryModel::sharesChanged);
        }
    }
    if (missing.isEmpty()) co_return;

    QHash<QString, Commit> whole;
    try {
        whole = co_await wholeRead;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    // A newer blame reads its own.
    if (!self || m_file != path || !m_blame || m_blame->lines != lines) co_return;
    // Without the records no share can be counted: the blame failed, and says why.
    if (failure) {
        failBlame(*failure);
        co_return;
    }
    if (whole.size() != missing.size()) co_return;
    Blame completed = *m_blame;
    for (auto each = whole.cbegin(); each != whole.cend(); ++each)
        if (completed.commits.contains(each.key())) completed.commits.insert(each.key(), *each);
    const QList<AuthorShare> completedShares = completed.authorShares(m_yourEmail, namedPeople);
    assign(m_blame, std::optional<Blame>(std::move(completed)), &HistoryModel::blameChanged);
    assign(m_shares, completedShares, &HistoryModel::sharesChanged);
}

void HistoryModel::failBlame(const QString& description) {
    assign(m_blame, std::optional<Blame>(), &HistoryModel::blameChanged);
    assign(m_shares, QList<AuthorShare>(), &HistoryModel::sharesChanged);
    assign(m_blameError, std::optional<QString>(description), &HistoryModel::blameErrorChanged);
}

} // namespace corvask
