#pragma once

#include "app/shell/window_host.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QSessionManager;

namespace corvask {

class RepositoryWindow;
class WelcomeView;

// The program's one application object: starts the process up, keeps the welcome window and the
// repository windows, takes folders handed in by the desktop or the command line, and asks before
// quitting while sessions run.
class CorvaskApp : public WindowHost {
    Q_OBJECT

  public:
    // `exitProgram` ends the program's event loop; tests count the calls instead.
    explicit CorvaskApp(std::function<void()> exitProgram = &QCoreApplication::quit);
    ~CorvaskApp() override;

    // The running application object; null before one is made.
    static CorvaskApp* instance();

    // Tests hand in fakes before launch; the program uses the desktop's dialogs.
    void setAlerts(std::unique_ptr<Alerts> alerts);
    void setFolderChooser(std::unique_ptr<FolderChooser> chooser);
    Alerts* alerts() const override { return m_alerts.get(); }
    FolderChooser* folderChooser() const override { return m_chooser.get(); }

    // The launch steps, then the windows kept at the last quit and the folders asked for; the
    // welcome window unless a repository window opens.
    void launch(const QStringList& folders = {});

    // Folders handed in by the desktop or the command line, each opened in turn in its
    // repository's window with its own worktree selected; a folder git opens no repository in is
    // said over the window, and the next one is taken once the user has read it.
    QCoro::Task<> openFolders(QStringList folders);

    // A launcher asked for the running program: the front window comes up, else the welcome one.
    void activate();
    void runAction(const QString& action);

    // Whether quitting may go on: asks while sessions run, and stops them all on Quit.
    bool confirmQuit();
    // Another corvask runs for this user but did not take this launch's request: asks whether this one
    // runs beside it. True to run.
    bool confirmBesideUnanswered();
    // The Quit command: asks, then keeps the open windows for the next launch and quits.
    void quit();
    // The desktop or a signal ends the program: sessions stop unasked.
    void terminate();

    bool welcomeClosing() override;

    WelcomeView* welcomeWindow();
    void showWelcome();
    RepositoryWindow* repositoryWindow(const QString& root) const;
    QList<RepositoryWindow*> repositoryWindows() const;

    void captureWindowActions() override;

  Q_SIGNALS:
    // Asked for by the palette's commands; every repository window answers.
    void openSettings();
    void openShortcuts();

  private:
    // Says, in the front window, what the settings' reads and writes set aside; waits for a window.
    void sayWhatWasSetAside();
    void openWindow(const QString& root);
    void dismissWindow(const QString& identifier);
    void keepOpenWindows();
    // Waits (shown, at most the grace period) until every stopped program is gone, killing what remains.
    void awaitSessionsEnd();
    void commitData(QSessionManager& manager);
    QCoro::Task<> openFolder(QString folder);
    QCoro::Task<> openThenWelcome(QStringList folders);

    std::function<void()> m_exitProgram;
    // The fonts loaded at launch; finished at once when nothing loaded them.
    QFuture<void> m_fontsLoaded;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<FolderChooser> m_chooser;
    QPointer<WelcomeView> m_welcome;
    QHash<QString, QPointer<RepositoryWindow>> m_windows;
    QList<QString> m_windowOrder;
    bool m_quitting = false;
};

} // namespace corvask
