/*
 * Carries out menu commands by handing them to the parts that own the work. The two repository
 * choosers wait for an answer and open a window only if a folder came back; a cancelled choice
 * ends quietly. A null app or model makes a command do nothing, except that cloning still raises
 * its request.
 */
#include "app/shell/app_commands.h"

#include "app/model/repository_model.h"
#include "app/model/window_opener.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_closing.h"
#include "app/sessions/session_store.h"
#include "app/shell/clone_request.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_opening.h"
#include "app/ui/alerts.h"

namespace corvask {

QCoro::Task<> AppCommands::newRepository(CorvaskApp* app) {
    if (!app) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseNewRepository(app->folderChooser(), app->alerts());
    const std::optional<QString> chosen = co_await std::move(choice);
    if (chosen) WindowOpener::shared().openRepositoryWindow(*chosen);
}

QCoro::Task<> AppCommands::openRepository(CorvaskApp* app) {
    if (!app) co_return;
    QCoro::Task<std::optional<QString>> choice =
        RepositoryOpening::chooseRepository(app->folderChooser(), app->alerts());
    const std::optional<QString> chosen = co_await std::move(choice);
    if (chosen) WindowOpener::shared().openRepositoryWindow(*chosen);
}

void AppCommands::cloneRepository(CorvaskApp* app) {
    // The welcome window comes first because ClonePresenter lays the clone sheet over it when the
    // request is raised.
    if (app) app->showWelcome();
    CloneRequest::shared().setIsShown(true);
}

bool AppCommands::canApplyPatch(const RepositoryModel* model) {
    return model != nullptr;
}

QCoro::Task<> AppCommands::applyPatch(RepositoryModel* model) {
    if (!model) co_return;
    QCoro::Task<> applying = model->applyPatch();
    co_await std::move(applying);
}

bool AppCommands::closeSession(RepositoryModel* model) {
    if (!model) return false;
    // Stands in when there is no app or the app has no alerts; static, so the reference taken
    // below stays valid after the call.
    static MessageBoxAlerts fallback;
    CorvaskApp* app = CorvaskApp::instance();
    Alerts& alerts = app && app->alerts() ? *app->alerts() : fallback;
    return SessionClosing::closeActive(SessionStore::of(*model), WorktreeState::of(*model).selectedPath(),
                                       alerts);
}

} // namespace corvask
