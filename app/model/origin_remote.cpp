/*
 * Keeps the origin's URL in a child object of the model, which of() finds or makes; isOnGitHub()
 * only looks, so a const model is never changed.
 */
#include "app/model/origin_remote.h"

#include "app/model/repository_model.h"
#include "kit/git/github_remote.h"

namespace corvask {

OriginRemote::OriginRemote(RepositoryModel& model) : QObject(&model) {
    setObjectName(QStringLiteral("originRemote"));
}

OriginRemote& OriginRemote::of(RepositoryModel& model) {
    if (auto* found = model.findChild<OriginRemote*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    // The constructor makes the model its parent, so the next call finds it.
    return *new OriginRemote(model);
}

bool OriginRemote::isOnGitHub(const RepositoryModel& model) {
    const auto* found = model.findChild<const OriginRemote*>(QString(), Qt::FindDirectChildrenOnly);
    return found && found->m_url && GitHubRemote::parse(*found->m_url).has_value();
}

void OriginRemote::setURL(const std::optional<QString>& url) {
    if (m_url == url) return;
    m_url = url;
    Q_EMIT urlChanged();
}

} // namespace corvask
