/*
 * Creates and deletes tags as coroutines that hand the git call to the model's operation runners
 * and go on only when the runner answers true. What follows depends on the remote: after a
 * requested push the rest is left to pushTag(), a tag deleted on origin is also taken out of the
 * remote tags held in the branch state, and purely local work ends in a notice.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"

namespace corvask {

QCoro::Task<bool> RepositoryModel::createTag(QString name, QString target, QString message, bool push) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Create tag"), [name, target, message](const Repository& repository) {
            repository.createTag(name, target, message);
        });
    if (!co_await running) co_return false;
    if (push) {
        // The tag stands whatever the push does; the push reports for itself.
        QCoro::Task<> pushing = pushTag(name);
        co_await pushing;
        co_return true;
    }
    // The notice shows at most seven characters of the target: 0123456789 reads as 0123456, a
    // shorter name stays whole.
    setNotice(QString::fromUtf8("Tagged ") + target.left(7) + QString::fromUtf8(" as ") + name +
              QLatin1Char('.'));
    co_return true;
}

QCoro::Task<> RepositoryModel::deleteTag(QString name, bool alsoOnOrigin, QString shownCommit) {
    const std::optional<QString> remote =
        alsoOnOrigin ? std::optional<QString>(QString::fromUtf8("origin")) : std::nullopt;
    // Deleting on origin as well waits for the remote.
    auto call = [name, remote, shownCommit](const Repository& repository) {
        repository.deleteTag(name, remote, shownCommit);
    };
    QCoro::Task<bool> running = remote ? runNetworkOperation(QString::fromUtf8("Delete tag"), call)
                                       : runOperation(QString::fromUtf8("Delete tag"), call);
    if (!co_await running) co_return;
    if (!alsoOnOrigin) {
        setNotice(QString::fromUtf8("Deleted ") + name + QLatin1Char('.'));
        co_return;
    }
    if (m_branchState->remoteTags()) {
        // The held set is copied, changed and set back whole, so the change goes through
        // setRemoteTags(). With no set held there is nothing to correct.
        QSet<QString> tags = *m_branchState->remoteTags();
        tags.remove(name);
        m_branchState->setRemoteTags(tags);
    }
    setNotice(QString::fromUtf8("Deleted ") + name + QString::fromUtf8(" here and on origin."));
}

} // namespace corvask
