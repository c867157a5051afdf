#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/network_pool.h"
#include "app/model/operation_failure_message.h"
#include "app/model/worktree_state.h"
#include "kit/error.h"
#include "kit/history/commit.h"
#include "kit/history/commit_count.h"
#include "kit/history/log_scope.h"
#include "kit/history/rebase_preview.h"
#include "kit/review/git_request.h"

#include <QLocale>
#include <memory>

namespace corvask {

namespace {
// The sync sheet lists at most this many incoming commits.
constexpr int incomingLimit = 200;

// The longest remote name that, with a "/", begins the upstream.
std::optional<QString> remoteOf(const QString& upstream, const QStringList& remoteNames) {
    std::optional<QString> found;
    for (const QString& remote : remoteNames)
        if (upstream.startsWith(remote + QLatin1Char('/')) && (!found || remote.size() > found->size()))
            found = remote;
    return found;
}
} // namespace

QCoro::Task<> RepositoryModel::fetch() {
    QCoro::Task<bool> running = runNetworkOperation(
        QString::fromUtf8("Fetch"), [](const Repository& repository) { repository.fetchAll(); });
    if (!co_await running) co_return;
    // A failed listing leaves the tags unknown, as before the first fetch.
    auto listing = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath())] {
                                 return std::optional<QSet<QString>>(
                                     repository.remoteTagNames(QString::fromUtf8("origin")));
                             }),
                             networkPool());
    const std::optional<QSet<QString>> tags = co_await listing;
    m_branchState->setRemoteTags(tags);
    if (m_branchState->remoteNames().size() < 2) co_return;
    setNotice(QString::fromUtf8("Fetched ") + QLocale().createSeparatedList(m_branchState->remoteNames()) +
              QLatin1Char('.'));
}

QCoro::Task<std::optional<QString>> RepositoryModel::pull() {
    setOperation(QString::fromUtf8("Pull"));
    const Repository repository(m_worktreeState->selectedPath());
    std::optional<QString> message;
    try {
        auto pulling = onGitPool(
            this, [repository] { repository.pull(); }, networkPool());
        co_await pulling;
    } catch (const std::exception& error) {
        // Git's own words: the window shows them and may hand them to an agent.
        message = errorDescription(error);
    }
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    clearOperation();
    co_return message;
}

QCoro::Task<> RepositoryModel::push() {
    auto hadUpstream = std::make_shared<bool>(false);
    QCoro::Task<bool> running =
        runNetworkOperation(QString::fromUtf8("Push"), [hadUpstream](const Repository& repository) {
            // Read as the push starts: whether this push is the one that sets the upstream.
            *hadUpstream = repository.tracking().upstream.has_value();
            repository.pushCurrentBranch();
        });
    if (!co_await running) co_return;
    const std::optional<QString>& upstream = m_branchState->tracking().upstream;
    if (!upstream) co_return;
    const std::optional<QString> remote = remoteOf(*upstream, m_branchState->remoteNames());
    if (!remote) co_return;
    QString notice = QString::fromUtf8("Pushed ") +
                     m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QString::fromUtf8(" to ") +
                     *remote;
    if (!*hadUpstream) notice += QString::fromUtf8(", and it now tracks ") + *upstream;
    setNotice(notice + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::rebase(QString base) {
    const QString name = m_branchState->branch().value_or(QString::fromUtf8("HEAD"));
    QCoro::Task<bool> running = runRebase(QString::fromUtf8("Rebase"),
                                          [base](const Repository& repository) { repository.rebase(base); });
    if (!co_await running) co_return;
    setNotice(QString::fromUtf8("Rebased ") + name + QString::fromUtf8(" onto ") + base + QLatin1Char('.'));
}

QCoro::Task<std::optional<RebasePreview>> RepositoryModel::rebasePreview(QString base) {
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath()), base] {
                                 return std::optional<RebasePreview>(repository.rebasePreview(base));
                             }));
    co_return co_await reading;
}

void RepositoryModel::askAgentToRebase(const QString& base, const std::optional<QStringList>& conflicts) {
    sendRequest(
        GitRequest::rebase(m_branchState->branch(), base, m_worktreeState->selectedPath(), conflicts));
}

QCoro::Task<> RepositoryModel::forcePush() {
    // The lease is the tip the user was shown, when it belongs to this worktree's upstream.
    std::optional<QString> seen;
    const std::optional<BranchState::SeenUpstream>& lease = m_branchState->seenUpstream();
    if (lease && lease->worktree == m_worktreeState->selectedPath() &&
        m_branchState->tracking().upstream == lease->upstream)
        seen = lease->tip;
    QCoro::Task<bool> running =
        runNetworkOperation(QString::fromUtf8("Force push"), [seen](const Repository& repository) {
            // Without any tip the lease expects the remote branch not to exist.
            repository.forcePush(seen ? *seen : repository.upstreamTip().value_or(QString()));
        });
    if (!co_await running) co_return;
    m_branchState->setSeenUpstream(std::nullopt);
    setNotice(QString::fromUtf8("Force pushed ") +
              m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QLatin1Char('.'));
}

QCoro::Task<std::optional<RepositoryModel::IncomingCommits>> RepositoryModel::incomingCommits() {
    if (!m_branchState->tracking().upstream) co_return IncomingCommits();
    const QString worktree = m_worktreeState->selectedPath();
    const QString upstream = *m_branchState->tracking().upstream;
    struct Incoming {
        QString tip;
        IncomingCommits read;
    };
    // The list is read against the very tip it reports, so a force push can lease exactly that.
    auto reading = onGitPool(this, [repository = Repository(worktree)] {
        const std::optional<QString> tip = repository.upstreamTip();
        if (!tip) return std::optional<Incoming>();
        const QString range = QString::fromUtf8("HEAD..") + *tip;
        Incoming incoming{*tip, {repository.log(LogScope::ref(range), std::nullopt, incomingLimit, 0), 0}};
        incoming.read.count = int(incoming.read.commits.size());
        // Only a full list may stand for more commits than it holds.
        if (incoming.read.count >= incomingLimit) {
            const std::optional<int> count = countCommits(repository, range);
            if (!count) throw PlainError(QString::fromUtf8("Could not count the commits of ") + range);
            incoming.read.count = *count;
        }
        return std::optional<Incoming>(incoming);
    });
    std::optional<Incoming> incoming;
    try {
        incoming = co_await reading;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // A configured upstream whose branch is gone brings nothing in.
    if (!incoming) co_return IncomingCommits();
    m_branchState->setSeenUpstream(BranchState::SeenUpstream{worktree, upstream, incoming->tip});
    co_return incoming->read;
}

} // namespace corvask
