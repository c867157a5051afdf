/*
 * Carries out two repository actions: adding a pattern to .gitignore through the shared operation
 * runner, and opening a GitHub compare page for the current branch. The second reads the origin
 * URL on the git pool and gives up quietly without a branch or an origin.
 */
#include "app/model/repository_model_state.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/platform/workspace.h"
#include "kit/git/github_remote.h"
#include "kit/review/note_groups.h"

#include <QSet>

namespace corvask {

QCoro::Task<> RepositoryModel::ignore(QString pattern) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Ignore"),
                     [pattern](const Repository& repository) { repository.addToGitignore(pattern); });
    // On failure the runner has already set the error message, so no notice is added.
    if (co_await running)
        setNotice(QString::fromUtf8("Added ") + pattern + QString::fromUtf8(" to .gitignore."));
}

QCoro::Task<> RepositoryModel::openPullRequestPage() {
    if (!d->branch) co_return;
    // Copied before the wait, so the page is for the branch current at the request.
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

} // namespace corvask
