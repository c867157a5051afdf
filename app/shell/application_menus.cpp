#include "app/shell/application_menus.h"

#include "app/model/front_repository.h"
#include "app/model/window_hooks.h"
#include "app/model/window_opener.h"
#include "app/platform/updater.h"
#include "app/shell/clone_request.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_opening.h"
#include "app/shell/repository_window.h"
#include "app/ui/alerts.h"
#include "app/ui/key_chords.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace corvask {

namespace {
const QString fileTitle = QStringLiteral("&File");
const QString helpTitle = QStringLiteral("&Help");
} // namespace

QList<ApplicationMenus::CommandSet>& ApplicationMenus::commandSets() {
    static QList<CommandSet> sets;
    return sets;
}

void ApplicationMenus::build(QMenuBar* bar, RepositoryWindow* window, CorvaskApp* app) {
    AppCommands::attach(bar, window, app);
    for (const CommandSet& set : std::as_const(commandSets()))
        set(bar, window);
}

QMenu* ApplicationMenus::menu(QMenuBar* bar, const QString& title) {
    // Menus keep the desktop's usual order whatever order the command sets attach in.
    static const QStringList order = {fileTitle,
                                      QStringLiteral("&Edit"),
                                      QStringLiteral("&View"),
                                      QStringLiteral("&Session"),
                                      QStringLiteral("&Review"),
                                      helpTitle};
    const auto rank = [](const QString& text) {
        const qsizetype at = order.indexOf(text);
        return at < 0 ? 2 * order.indexOf(helpTitle) - 1 : 2 * at; // others go just before Help
    };
    QAction* before = nullptr;
    for (QAction* action : bar->actions()) {
        if (!action->menu()) continue;
        if (action->text() == title) return action->menu();
        if (!before && rank(action->text()) > rank(title)) before = action;
    }
    auto* added = new QMenu(title, bar);
    bar->insertMenu(before, added);
    return added;
}

void AppCommands::attach(QMenuBar* bar, RepositoryWindow* window, CorvaskApp* app) {
    QPointer<CorvaskApp> owner(app);
    QMenu* file = ApplicationMenus::menu(bar, fileTitle);
    file->addAction(QStringLiteral("New Repository…"), KeyChords::keys(ChordId::newRepository), window,
                    [owner] { newRepository(owner); });
    file->addAction(QStringLiteral("Open Repository…"), KeyChords::keys(ChordId::openRepository), window,
                    [owner] { openRepository(owner); });
    QAction* clone =
        file->addAction(QStringLiteral("Clone Repository…"), window, [owner] { cloneRepository(owner); });
    file->addSeparator();
    QAction* patch = file->addAction(QStringLiteral("Apply Patch…"), window, [] { applyPatch(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Welcome Window"), KeyChords::keys(ChordId::welcomeWindow), window,
                    [owner] {
                        if (owner) owner->showWelcome();
                    });
    file->addSeparator();
    file->addAction(QStringLiteral("Settings…"), KeyChords::keys(ChordId::settings), window, [owner] {
        if (owner) Q_EMIT owner->openSettings();
    });
    file->addSeparator();
    file->addAction(QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), window,
                    &QWidget::close);
    file->addAction(QStringLiteral("Quit"), KeyChords::keys(ChordId::quit), window, [owner] {
        if (owner) owner->quit();
    });

    auto enable = [clone, patch] {
        clone->setEnabled(CloneRequest::shared().hasSheet());
        patch->setEnabled(canApplyPatch());
    };
    enable();
    QObject::connect(file, &QMenu::aboutToShow, file, enable);
    QObject::connect(&FrontRepository::shared(), &FrontRepository::modelChanged, file, enable);

    QMenu* help = ApplicationMenus::menu(bar, helpTitle);
    help->addAction(QStringLiteral("Keyboard Shortcuts"), window, [owner] {
        if (owner) Q_EMIT owner->openShortcuts();
    });
    QAction* updates = help->addAction(QStringLiteral("Check for Updates…"), window, [owner] {
        const Updater::Answer answer = Updater::checkForUpdates();
        if (owner && owner->alerts()) owner->alerts()->inform(answer.message, answer.informative);
    });
    updates->setEnabled(Updater::canCheckForUpdates());
}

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
    if (app) app->showWelcome();
    CloneRequest::shared().setIsShown(true);
}

bool AppCommands::canApplyPatch() {
    return FrontRepository::shared().model() && WindowHooks::shared().applyPatch;
}

QCoro::Task<> AppCommands::applyPatch() {
    RepositoryModel* model = FrontRepository::shared().model();
    const auto& operation = WindowHooks::shared().applyPatch;
    if (!model || !operation) co_return;
    co_await operation(model);
}

} // namespace corvask
