#include "app/sessions/session_closing.h"

#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "app/ui/alerts.h"
#include "kit/sessions/session_kind.h"

namespace corvask {

bool SessionClosing::closeActive(SessionStore& store, const QString& worktree, Alerts& alerts) {
    const SessionStore::SessionPointer session = store.activeSession(worktree);
    if (!session) return false;
    // A shell at its prompt has nothing to lose; one running a command, or an agent, does.
    const bool idleShell = !session->hostsAgent() && session->kind() == SessionKind::shell &&
                           !(session->emulator() && session->emulator()->runsForegroundJob());
    if (session->runState().isRunning() && !idleShell) {
        const QString informative =
            session->hostsAgent() ? QStringLiteral("The agent stops. You can resume the conversation from "
                                                   "a new session later.")
                                  : QStringLiteral("The shell and anything running in it stop.");
        const int choice =
            alerts.ask(QStringLiteral("Close ") + SessionKinds::title(session->kind()) + QLatin1Char('?'),
                       informative, {QStringLiteral("Close"), QStringLiteral("Cancel")});
        if (choice != 0) return true;
    }
    // The alert ran its own event loop: the session may have been closed meanwhile.
    if (store.session(session->id())) store.close(session);
    return true;
}

} // namespace corvask
