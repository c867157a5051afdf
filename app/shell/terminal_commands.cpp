/*
 * Carries out menu commands on the terminal in front and on the look that terminals share. Find
 * and clear first ask focusedSession() for a running session and do nothing without one. The font
 * commands need no session: they change the stored size delta.
 */
#include "app/shell/terminal_commands.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"
#include "app/model/worktree_state.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_look.h"

#include <algorithm>

namespace corvask {

namespace {

void stepFont(double step) {
    TerminalLook& look = TerminalLook::shared();
    const double base = look.baseSize();
    // Within the limits, a base of 13 with a delta of 2 shows 15, and a step up stores 15 + 1 - 13
    // = 3. Clamping first lets a step down from a delta far past the maximum start at the maximum.
    // The stored delta may still end one step outside.
    const double shown =
        std::clamp(base + look.sizeDelta(), TerminalLook::minimumSize, TerminalLook::maximumSize);
    look.setSizeDelta(shown + step - base);
}

} // namespace

TerminalSession* TerminalFindCommands::focusedSession() {
    RepositoryModel* model = FrontRepository::shared().model();
    if (!model) return nullptr;
    const auto session = SessionStore::of(*model).activeSession(WorktreeState::of(*model).selectedPath());
    if (!session || !session->runState().isRunning()) return nullptr;
    return session.get();
}

void TerminalFindCommands::performFind(int action) {
    TerminalSession* session = focusedSession();
    if (!session) return;
    AgentTerminalView* view = session->terminalView();
    if (!view) return;
    if (view->window()) view->setFocus(Qt::ShortcutFocusReason);
    view->performFindAction(action);
}

void TerminalFindCommands::clearBuffer() {
    TerminalSession* session = focusedSession();
    if (!session) return;
    if (AgentTerminalView* view = session->terminalView()) view->clearBuffer();
    // An agent redraws its own screen; a shell only redraws its prompt when asked to.
    if (!session->hostsAgent() && session->emulator()) session->emulator()->write(QByteArray("\x0c", 1));
}

void TerminalFontCommands::bigger() {
    stepFont(1);
}

void TerminalFontCommands::smaller() {
    stepFont(-1);
}

void TerminalFontCommands::actualSize() {
    TerminalLook::shared().setSizeDelta(0);
}

} // namespace corvask
