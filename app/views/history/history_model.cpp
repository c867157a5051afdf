/*
 * Holds what the history pane points at and tells listeners when it changes. The setters compare
 * before storing, so scopeChanged and commitsChanged mean the value really differed. load and
 * showFile settle the state first and await reload last, so slots connected directly have run
 * before the reload begins.
 */
#include "app/views/history/history_model.h"

#include "kit/git/repository.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"

namespace corvask {

struct HistoryModel::Lists {
    QList<Commit> commits;
    QList<BranchRef> refs;
};

HistoryModel::HistoryModel(QObject* parent) : QObject(parent), m_lists(std::make_unique<Lists>()) {}

// Defaulted here, where Lists and Repository are complete types, as the unique_ptr members need
// that to delete them.
HistoryModel::~HistoryModel() = default;

const QList<Commit>& HistoryModel::commits() const {
    return m_lists->commits;
}

const QList<BranchRef>& HistoryModel::refs() const {
    return m_lists->refs;
}

void HistoryModel::setScope(const Scope& scope) {
    if (m_scope == scope) return;
    m_scope = scope;
    Q_EMIT scopeChanged();
}

void HistoryModel::setCommits(const QList<Commit>& commits) {
    if (m_lists->commits == commits) return;
    m_lists->commits = commits;
    Q_EMIT commitsChanged();
}

QCoro::Task<> HistoryModel::load(Repository repository, QString worktreePath, std::optional<QString> base) {
    // m_worktree starts without a value, so a first load takes this branch; loading the same path
    // again keeps scope, query, file and commits.
    if (m_worktree != worktreePath) {
        m_worktree = worktreePath;
        setScope(Scope::head());
        m_query.clear();
        if (m_file) {
            m_file.reset();
            Q_EMIT fileChanged();
        }
        setCommits({});
    }
    m_repository = std::make_unique<Repository>(std::move(repository));
    m_base = std::move(base);
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

QCoro::Task<> HistoryModel::reload() {
    co_return;
}

QCoro::Task<> HistoryModel::showFile(QString path, FileTab tab, std::optional<int> line) {
    m_fileTab = tab;
    m_targetLine = line;
    m_query.clear();
    if (m_file != path) {
        m_file = std::move(path);
        Q_EMIT fileChanged();
    }
    setCommits({});
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

} // namespace corvask
