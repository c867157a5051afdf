#include "app/shell/corvask_app.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/model/recent_repositories.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/platform/folder_chooser.h"
#include "app/sessions/global_hot_key.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/clone_presenter.h"
#include "app/shell/clone_request.h"
#include "app/shell/notification_router.h"
#include "app/shell/repository_opening.h"
#include "app/shell/repository_window.h"
#include "app/shell/settings_view.h"
#include "app/shell/shortcut_monitor.h"
#include "app/shell/shortcuts_view.h"
#include "app/shell/welcome_view.h"
#include "app/terminal/pty_process.h"
#include "app/terminal/pty_shutdown.h"
#include "app/ui/alerts.h"
#include "app/ui/font.h"
#include "kit/git/untracked_reads.h"
#include "kit/process/shell_environment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProgressDialog>
#include <QSessionManager>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

namespace corvask {

namespace {
CorvaskApp* current = nullptr;
} // namespace

CorvaskApp::CorvaskApp(std::function<void()> exitProgram)
    : m_exitProgram(std::move(exitProgram)), m_alerts(std::make_unique<MessageBoxAlerts>()),
      m_chooser(std::make_unique<DialogFolderChooser>()) {
    current = this;
    RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CorvaskApp::commitData);
    connect(&Preferences::shared(), &Preferences::setAsideChanged, this, &CorvaskApp::sayWhatWasSetAside);
    connect(this, &CorvaskApp::openSettings, this,
            [] { ShortcutMonitor::shared().watchSettings(SettingsView::showShared()); });
    connect(this, &CorvaskApp::openShortcuts, this, [] { ShortcutsView::showWindow(); });
}

CorvaskApp::~CorvaskApp() {
    // The windows go with the program: none of them calls the welcome window back.
    m_quitting = true;
    delete m_welcome;
    for (const QPointer<RepositoryWindow>& window : std::as_const(m_windows))
        delete window;
    if (current == this) current = nullptr;
}

CorvaskApp* CorvaskApp::instance() {
    return current;
}

void CorvaskApp::setAlerts(std::unique_ptr<Alerts> alerts) {
    m_alerts = std::move(alerts);
}

void CorvaskApp::setFolderChooser(std::unique_ptr<FolderChooser> chooser) {
    m_chooser = std::move(chooser);
}

void CorvaskApp::launch(const QStringList& folders) {
    ShortcutMonitor::shared().install();
    // A chord another program holds leaves the program without a hot key, silently.
    GlobalHotKey::shared().registerHotKey(GlobalHotKey::load(),
                                          [] { GlobalHotKey::shared().toggleSwitcher(); });
    NotificationRouter::shared().install();

    WindowOpener& opener = WindowOpener::shared();
    const QStringList kept = Preferences::shared().openRepositoryWindows();
    for (const QString& root : kept) {
        // Its changes are listed while its window is built, as a folder's opened by name are; with
        // linked worktrees, its record may choose another one to show.
        if (!QFileInfo::exists(root + QStringLiteral("/.git/worktrees")))
            RepositoryRegistry::shared().model(root)->readChangedNamesAhead();
        opener.openRepositoryWindow(root);
    }
    if (kept.isEmpty() && folders.isEmpty()) {
        showWelcome();
        return;
    }
    // The window is built once git has found the repository; meanwhile a pool fills the font database
    // from fontconfig, most of the first font's load, which is safe on any thread. The fonts themselves
    // load after it on the GUI thread, as each thread keeps its own, in a pass apart from the window's.
    m_fontsLoaded = QtConcurrent::run(&gitPool(), [] {
                        QFontDatabase::families();
                        Font::fixedFamily();
                    }).then(this, [] { Font::warmUp(); });
    // Something is to open: the welcome window shows only when nothing did, so it does not flash
    // up and away at every start.
    captureWindowActions();
    openThenWelcome(folders);
}

QCoro::Task<> CorvaskApp::openThenWelcome(QStringList folders) {
    QPointer<CorvaskApp> alive(this);
    QCoro::Task<> opening = openFolders(folders);
    co_await std::move(opening);
    if (alive && alive->repositoryWindows().isEmpty()) alive->showWelcome();
}

QCoro::Task<> CorvaskApp::openFolders(QStringList folders) {
    QPointer<CorvaskApp> alive(this);
    for (const QString& folder : folders) {
        if (!alive) co_return;
        QCoro::Task<> opening = openFolder(folder);
        co_await std::move(opening);
    }
}

QCoro::Task<> CorvaskApp::openFolder(QString folder) {
    QPointer<CorvaskApp> alive(this);
    // A folder that holds its own git folder is nearly always its repository's root: the changed names
    // of one not open yet are read while git tells where the root is.
    std::optional<ChangedNamesAhead> guessed;
    if (!RepositoryRegistry::shared().has(folder) && QFileInfo(folder + QStringLiteral("/.git")).isDir() &&
        QFileInfo(folder).canonicalFilePath() == folder)
        guessed = ChangedNamesAhead::start(folder, std::make_shared<UntrackedReads>());
    QCoro::Task<RepositoryOpening::Location> looking = RepositoryOpening::locate(folder);
    const RepositoryOpening::Location location = co_await std::move(looking);
    if (!alive) co_return;
    const std::optional<QString> topLevel = location.topLevel;
    if (!topLevel) {
        // Said over the window that opened nothing: the welcome window while no repository is open.
        if (repositoryWindows().isEmpty()) showWelcome();
        QCoro::Task<> saying = RepositoryOpening::sayWhyNothingOpens(location, folder, m_alerts.get());
        co_await std::move(saying);
        co_return;
    }
    QCoro::Task<QString> resolve = RepositoryOpening::rootOf(location);
    const QString root = co_await std::move(resolve);
    // A window that opens on the repository's root lists its changed files while the fonts load and
    // the window is built.
    if (QDir::cleanPath(*topLevel) == QDir::cleanPath(root)) {
        RepositoryModel* model = RepositoryRegistry::shared().model(root);
        if (guessed) model->takeChangedNamesAhead(std::move(*guessed));
        model->readChangedNamesAhead();
    }
    // The window's first text would wait for the fonts: the event loop waits instead. The window is
    // then built in a pass of its own, with timers and input between it and the fonts' load.
    QFuture<void> fonts = m_fontsLoaded;
    co_await fonts;
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    if (!alive) co_return;
    WindowOpener::shared().openRepositoryWindow(root);
    RepositoryModel* model = RepositoryRegistry::shared().model(root);
    QCoro::Task<> selecting = model->openWorktree(QDir::cleanPath(*topLevel));
    co_await std::move(selecting);
}

void CorvaskApp::activate() {
    QWidget* front = nullptr;
    if (!m_windowOrder.isEmpty()) front = m_windows.value(m_windowOrder.last());
    if (!front) {
        showWelcome();
        return;
    }
    front->show();
    front->raise();
    front->activateWindow();
}

void CorvaskApp::runAction(const QString& action) {
    if (action == QStringLiteral("toggle-switcher")) GlobalHotKey::shared().toggleSwitcher();
}

namespace {

// "1 request to Claude Code has not been typed yet. …" for the requests held by running sessions, each
// kept with its session for the next launch; empty when none is held.
QString heldRequestsText() {
    QMap<SessionKind, int> held;
    for (const std::shared_ptr<TerminalSession>& session : std::as_const(SessionRegistry::shared().running))
        if (session->pending()) ++held[session->kind()];
    if (held.isEmpty()) return {};
    QStringList parts;
    int total = 0;
    for (auto kind = held.cbegin(); kind != held.cend(); ++kind) {
        parts.append((kind.value() == 1 ? QStringLiteral("1 request to ")
                                        : QString::number(kind.value()) + QStringLiteral(" requests to ")) +
                     SessionKinds::title(kind.key()));
        total += kind.value();
    }
    // One English sentence, whatever the locale: "a, b and c".
    const QString last = parts.takeLast();
    const QString named =
        parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return total == 1
               ? named + QStringLiteral(" has not been typed yet. It is kept with its session and held "
                                        "again when the session starts. ")
               : named + QStringLiteral(" have not been typed yet. They are kept with their sessions and "
                                        "held again when the sessions start. ");
}

} // namespace

bool CorvaskApp::confirmQuit() {
    const auto running = SessionRegistry::shared().running.size();
    if (running == 0) return true;
    const QString message = running == 1
                                ? QStringLiteral("1 session is still running")
                                : QString::number(running) + QStringLiteral(" sessions are still running");
    const int choice = m_alerts->ask(
        message,
        heldRequestsText() + QStringLiteral("Quitting corvask stops the agents and shells it started."),
        {QStringLiteral("Quit"), QStringLiteral("Cancel")});
    if (choice != 0) return false;
    SessionRegistry::shared().stopAll();
    return true;
}

bool CorvaskApp::confirmBesideUnanswered() {
    const int choice = m_alerts->ask(
        QStringLiteral("Another corvask is running but did not answer"),
        QStringLiteral("It may be busy, or running in another desktop session, so it could not take these "
                       "folders. This one can run beside it: each keeps the review notes and tabs the other "
                       "saves."),
        {QStringLiteral("Open Anyway"), QStringLiteral("Quit")});
    return choice == 0;
}

void CorvaskApp::quit() {
    if (m_quitting || !confirmQuit()) return;
    m_quitting = true;
    awaitSessionsEnd();
    keepOpenWindows();
    m_exitProgram();
}

bool CorvaskApp::welcomeClosing() {
    if (m_quitting || !repositoryWindows().isEmpty()) return true;
    if (!confirmQuit()) return false;
    m_quitting = true;
    keepOpenWindows();
    // After the close event, which is still being delivered.
    QMetaObject::invokeMethod(
        this, [this] { m_exitProgram(); }, Qt::QueuedConnection);
    return true;
}

void CorvaskApp::terminate() {
    if (m_quitting) return;
    m_quitting = true;
    SessionRegistry::shared().stopAll();
    awaitSessionsEnd();
    keepOpenWindows();
    m_exitProgram();
}

void CorvaskApp::awaitSessionsEnd() {
    // Nothing a session started may outlive the program; the wait is shown once it lasts.
    std::unique_ptr<QProgressDialog> progress;
    int first = 0;
    PtyShutdown::awaitAll(PtyProcess::defaultGraceMs, [&](int left) {
        if (!progress) {
            first = left;
            progress =
                std::make_unique<QProgressDialog>(QStringLiteral("Stopping sessions…"), QString(), 0, first);
            progress->setWindowTitle(QStringLiteral("corvask"));
            progress->setMinimumDuration(200);
        }
        progress->setValue(std::max(first - left, 0));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void CorvaskApp::commitData(QSessionManager& manager) {
    // The desktop is logging out: ask as the Quit command does, when it lets us.
    if (manager.allowsInteraction()) {
        const bool goOn = confirmQuit();
        manager.release();
        if (!goOn) {
            manager.cancel();
            return;
        }
    } else {
        SessionRegistry::shared().stopAll();
    }
    awaitSessionsEnd();
    keepOpenWindows();
}

void CorvaskApp::keepOpenWindows() {
    QStringList roots;
    for (const QString& key : std::as_const(m_windowOrder))
        if (RepositoryWindow* window = m_windows.value(key)) {
            roots.append(window->root());
            window->keepPlace();
        }
    Preferences::shared().setOpenRepositoryWindows(roots);
}

WelcomeView* CorvaskApp::welcomeWindow() {
    if (m_welcome) return m_welcome;
    m_welcome = new WelcomeView(this);
    RecentRepositories& recents = RecentRepositories::shared();
    auto list = [view = m_welcome.data()] {
        QStringList paths;
        for (const QUrl& url : RecentRepositories::shared().urls())
            paths.append(url.toLocalFile());
        view->setRecents(paths);
    };
    list();
    connect(&recents, &RecentRepositories::urlsChanged, m_welcome, list);
    connect(m_welcome, &WelcomeView::removeRequested, &recents,
            [](const QString& path) { RecentRepositories::shared().remove(QUrl::fromLocalFile(path)); });
    m_welcome->setCloneAction([] { CloneRequest::shared().setIsShown(true); });
    new ClonePresenter(m_welcome, [this] { return folderChooser(); });
    return m_welcome;
}

void CorvaskApp::showWelcome() {
    WelcomeView* view = welcomeWindow();
    view->show();
    view->raise();
    view->activateWindow();
    sayWhatWasSetAside();
}

void CorvaskApp::sayWhatWasSetAside() {
    RepositoryWindow* front = repositoryWindows().isEmpty() ? nullptr : repositoryWindows().last();
    const bool welcomes = m_welcome && m_welcome->isVisible();
    if ((!front && !welcomes) || !Preferences::shared().hasSetAside()) return;
    const QStringList messages = Preferences::shared().takeSetAside();
    if (front)
        front->model()->tellSetAside(messages);
    else
        m_alerts->informOpen(QStringLiteral("Your settings were set aside"),
                             messages.join(QStringLiteral("\n\n")));
}

RepositoryWindow* CorvaskApp::repositoryWindow(const QString& root) const {
    return m_windows.value(RepositoryRegistry::key(root));
}

QList<RepositoryWindow*> CorvaskApp::repositoryWindows() const {
    QList<RepositoryWindow*> open;
    for (const QString& key : m_windowOrder)
        if (RepositoryWindow* window = m_windows.value(key)) open.append(window);
    return open;
}

void CorvaskApp::captureWindowActions() {
    WindowOpener::shared().captureWindowActions(
        [this](const QString& root) { openWindow(root); },
        [this](const QString& identifier) { dismissWindow(identifier); });
}

void CorvaskApp::openWindow(const QString& root) {
    const QString key = RepositoryRegistry::key(root);
    RepositoryWindow* window = m_windows.value(key);
    if (!window) {
        // The model reads the repository while the window is built.
        RepositoryModel* model = RepositoryRegistry::shared().model(root);
        model->start();
        window = new RepositoryWindow(root, model, this);
        window->takeStartedModel();
        m_windows.insert(key, window);
        connect(window, &QObject::destroyed, this, [this, key] {
            m_windows.remove(key);
            m_windowOrder.removeAll(key);
            // The program never runs on unseen: the last repository window hands over to the
            // welcome window, whose closing quits.
            if (!m_quitting && repositoryWindows().isEmpty()) showWelcome();
        });
        window->takeKeptPlace();
        window->show();
    }
    m_windowOrder.removeAll(key);
    m_windowOrder.append(key);
    window->raise();
    window->activateWindow();
    sayWhatWasSetAside();
}

void CorvaskApp::dismissWindow(const QString& identifier) {
    if (identifier == QStringLiteral("welcome") && m_welcome) m_welcome->close();
}

} // namespace corvask
