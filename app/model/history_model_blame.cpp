#include "app/model/history_model.h"

#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"

#include <QPointer>

namespace corvask {

QCoro::Task<> HistoryModel::showFile(QString path, FileTab tab, std::optional<int> line) {
    QPointer<HistoryModel> self(this);
    assign(m_file, std::optional<QString>(std::move(path)), &HistoryModel::fileChanged);
    assign(m_fileTab, tab, &HistoryModel::fileTabChanged);
    assign(m_targetLine, line, &HistoryModel::targetLineChanged);
    assign(m_query, QString(), &HistoryModel::queryChanged);
    setCommits({});
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (!self) co_return;
    QCoro::Task<> blaming = loadBlame();
    co_await blaming;
}

QCoro::Task<> HistoryModel::loadBlame() {
    if (!m_repository || !m_file) co_return;
    QPointer<HistoryModel> self(this);
    const Repository repository = *m_repository;
    const QString path = *m_file;
    const quint64 loadGeneration = m_loadGeneration;
    // Asked again while none is configured, so an address set later is picked up; beside the blame,
    // not before it.
    const bool asksEmail = !m_yourEmail;
    auto emailRead = onGitPool(this, [repository, asksEmail] {
        return asksEmail ? repository.userEmail() : std::optional<QString>();
    });
    auto blameRead = onGitPool(this, [repository, path] { return repository.blame(path); });
    const std::optional<QString> email = co_await emailRead;
    if (!self) co_return;
    if (!m_yourEmail) m_yourEmail = email;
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
        assign(m_blame, std::optional<Blame>(), &HistoryModel::blameChanged);
        assign(m_shares, QList<AuthorShare>(), &HistoryModel::sharesChanged);
        assign(m_blameError, failure, &HistoryModel::blameErrorChanged);
        co_return;
    }
    const QList<AuthorShare> shares = blame->authorShares(m_yourEmail, namedPeople);
    assign(m_blame, std::move(blame), &HistoryModel::blameChanged);
    assign(m_shares, shares, &HistoryModel::sharesChanged);
    assign(m_blameError, std::optional<QString>(), &HistoryModel::blameErrorChanged);
}

} // namespace corvask
