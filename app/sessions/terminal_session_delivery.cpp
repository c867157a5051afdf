#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "kit/review/agent_request.h"
#include "kit/review/draft_tracker.h"

namespace corvask {

TerminalSession::Readiness TerminalSession::readiness() const {
    // A shell whose Claude Code has gone would run the request's lines as commands.
    if (!m_runState.isRunning() || !hostsAgent()) return Readiness::notRunning;
    const AgentState current = state();
    if (current == AgentState::busy || current == AgentState::waiting) return Readiness::agentBusy;
    // Without bracketed paste the text would arrive as keys, its line feeds as Returns: the program is
    // not at a prompt that can take a request, though by its state it is not working either.
    if (!takesPastes()) return Readiness::noPastes;
    {
        std::lock_guard guard(m_draft->lock);
        if (m_draft->length > 0) return Readiness::unsentInput;
    }
    if (m_terminal && m_terminal->hasMarkedText()) return Readiness::unsentInput;
    return Readiness::ready;
}

bool TerminalSession::takesPastes() const {
    return m_runState.isRunning() && m_emulator && m_emulator->bracketedPasteEnabled();
}

bool TerminalSession::send(const QString& text, bool force) {
    if (takesPastes() && hostsAgent() && (force || readiness() == Readiness::ready)) {
        type(text);
        return true;
    }
    hold(text);
    return false;
}

TerminalSession::Readiness TerminalSession::offer(const QString& text) {
    // The mode of the program's input can change between two readings; the one that decides is the
    // one answered.
    const Readiness found = readiness();
    if (found == Readiness::ready)
        type(text);
    else
        hold(text);
    return found;
}

void TerminalSession::hold(const QString& text) {
    if (!m_pending) {
        setPending(text);
    } else if (*m_pending != text && !m_pending->endsWith(QStringLiteral("\n\n") + text)) {
        setPending(*m_pending + QStringLiteral("\n\n") + text);
    }
}

void TerminalSession::type(const QString& text) {
    int before;
    {
        std::lock_guard guard(m_draft->lock);
        before = m_draft->length;
    }
    m_emulator->write(AgentRequest::bracketedPaste(text).toUtf8());
    {
        // The paste is counted here, once: what the write hook added for it is replaced.
        std::lock_guard guard(m_draft->lock);
        m_draft->length = before + std::max(1, DraftTracker::characterCount(AgentRequest::sanitized(text)));
        m_draft->lastTyped = 0;
    }
    setPending(std::nullopt);
    AgentTerminalView* view = m_terminal;
    if (view && view->window() != view && view->window()->isVisible()) view->setFocus(Qt::OtherFocusReason);
}

void TerminalSession::sendPending() {
    if (m_pending && m_runState.isRunning() && readiness() == Readiness::ready) send(*m_pending, true);
}

} // namespace corvask
