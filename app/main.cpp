#include "app/model/git_pool.h"
#include "app/model/login_environment.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/platform/appearance.h"
#include "app/platform/instance_lock.h"
#include "app/platform/single_instance.h"
#include "app/platform/termination_signal.h"
#include "app/shell/corvask_app.h"
#include "app/shell/switcher_wiring.h"
#include "app/terminal/pty_shutdown.h"
#include "app/ui/control_rim_style.h"
#include "app/ui/tokens.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>

#include <cstdio>

using namespace corvask;

namespace {

// --help and --version need no display: they are answered before the application opens one.
bool asksAboutItself(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (argument == "--") return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "--help-all" ||
            argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("corvask"));
    QApplication::setOrganizationName(QStringLiteral("corvask"));
    QApplication::setApplicationVersion(QStringLiteral(CORVASK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.corvask.Corvask"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A Git client for reviewing what coding agents change."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption toggleSwitcher(
        QStringLiteral("toggle-switcher"),
        QStringLiteral("Show or hide the session switcher of the running corvask."));
    parser.addOption(toggleSwitcher);
    parser.addPositionalArgument(QStringLiteral("folders"), QStringLiteral("Folders to open."),
                                 QStringLiteral("[FOLDER…]"));
    if (asksAboutItself(argc, argv)) {
        // Answers and exits.
        const QCoreApplication answering(argc, argv);
        parser.process(answering);
    }

    // Settings go to ~/.config/corvask/corvask.conf, Qt's INI text on Linux.
    QApplication application(argc, argv);
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvask/org.corvask.Corvask.svg")));
    Appearance::shared().awaitAnswer(std::chrono::milliseconds(300));
    Tokens::installApplicationPalette();
    ControlRimStyle::install();
    parser.process(application);
    QStringList folders;
    for (const QString& argument : parser.positionalArguments())
        folders.append(QDir::cleanPath(QDir::current().absoluteFilePath(argument)));

    // A corvask already running takes the folders; without an answer from one, this one runs alone, and
    // says so when another runs on this home all the same (stalled, or on another bus).
    InstanceLock home;
    const bool alone = home.hold();
    SingleInstance instance(QDBusConnection::sessionBus());
    if (!instance.becomePrimary()) {
        const bool forwarded = parser.isSet(toggleSwitcher)
                                   ? SingleInstance::forwardAction(QDBusConnection::sessionBus(),
                                                                   QStringLiteral("toggle-switcher"))
                                   : SingleInstance::forwardOpen(QDBusConnection::sessionBus(), folders);
        if (forwarded) return 0;
    }
    // The first git waits for the login shell's environment: the shell starts while the rest of the
    // program does.
    LoginEnvironment::warmUp();
    if (!alone)
        std::fprintf(stderr, "corvask: another corvask is running for this user but did not answer over "
                             "D-Bus; this one asks whether to run beside it.\n");

    CorvaskApp app;
    if (!alone && !app.confirmBesideUnanswered()) return 0;
    SwitcherWiring::install();
    // Windows restore their sessions from the settings, so none opens before they are read.
    QObject::connect(&instance, &SingleInstance::openRequested, &app, [&app](const QStringList& handed) {
        Preferences::shared().whenLoaded(&app, [&app, handed] { app.openFolders(handed); });
    });
    QObject::connect(&instance, &SingleInstance::activateRequested, &app, &CorvaskApp::activate);
    QObject::connect(&instance, &SingleInstance::actionRequested, &app, &CorvaskApp::runAction);
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &app, &CorvaskApp::terminate);

    // The first window needs the settings, which are read on the pool meanwhile.
    const bool toggles = parser.isSet(toggleSwitcher);
    Preferences::shared().whenLoaded(&app, [&app, folders, toggles] {
        app.launch(folders);
        if (toggles) app.runAction(QStringLiteral("toggle-switcher"));
    });
    const int code = application.exec();
    PtyShutdown::endAll();
    drainPools();
    // Record saves the event loop did not live to finish; the settings finish theirs when they go
    // with the application.
    for (RepositoryModel* model : RepositoryRegistry::shared().models())
        model->finishSavingRecord();
    return code;
}
