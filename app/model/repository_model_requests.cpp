#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/review/agent_request.h"

namespace corvask {

using Session = SessionAccess::Session;

void RepositoryModel::setSessions(std::unique_ptr<SessionAccess> sessions) {
    m_sessions = std::move(sessions);
    if (!m_sessions) return;
    // The store may outlive the model's use of it; a finish after the model is gone does nothing.
    m_sessions->onAgentFinished = [model = QPointer<RepositoryModel>(this)](std::optional<QString> worktree) {
        if (model) model->agentFinished(std::move(worktree)); // started here, finished by the event loop
    };
    m_sessions->onRequestDropped = [model = QPointer<RepositoryModel>(this)](QList<QUuid> notes) {
        if (model) model->reopenNotes(notes);
    };
}

void RepositoryModel::reopenNotes(const QList<QUuid>& ids) {
    // A note that moved on meanwhile (the agent verified it, the user resolved it) stays as it is.
    bool changed = false;
    for (ReviewNote& note : m_reviewState->editedRecord().notes) {
        if (!ids.contains(note.id) || note.status != ReviewNote::Status::requested) continue;
        note.status = ReviewNote::Status::open;
        note.updatedAt = QDateTime::currentDateTimeUtc();
        changed = true;
    }
    if (changed) saveRecord();
}

void RepositoryModel::sendRequest(const QString& text, const Session* source, Session* target) {
    if (!m_sessions) return;
    // A target chosen while Claude Code ran in its shell may be a bare shell by now: its prompt would
    // run the request's lines, so the request goes where it would without a target.
    Session* session = target && SessionAccess::takesRequests(*target) ? target : nullptr;
    if (!session) session = m_sessions->agentSession(m_worktreeState->selectedPath(), source);
    if (!session)
        session = m_sessions->open(SessionAccess::Kind::claude, m_worktreeState->selectedPath(), true);
    if (!session) return;
    if (!session->isRunning()) session->start(false);
    m_sessions->select(m_worktreeState->selectedPath(), session->id());
    const QString kind = SessionAccess::title(session->kind());
    // Worded by the reading that decided, after the start, so a new agent that is still busy says so
    // and the notice says what the tab's state says.
    switch (session->offer(text)) {
    case SessionAccess::Readiness::ready:
        setNotice(QStringLiteral("Request typed into ") + kind +
                  QStringLiteral(". Check it and press Return to send."));
        return;
    case SessionAccess::Readiness::unsentInput:
        setNotice(kind + QStringLiteral(
                             "'s input has text you have not sent. The request waits until it is empty."));
        return;
    case SessionAccess::Readiness::agentBusy:
        setNotice(kind + QStringLiteral(" is working. The request goes in when it is waiting for you."));
        return;
    case SessionAccess::Readiness::noPastes:
        setNotice(kind +
                  QStringLiteral(" does not take pasted text right now. The request goes in when it does."));
        return;
    case SessionAccess::Readiness::notRunning:
        break;
    }
    setNotice(kind + QStringLiteral(" is starting. The request goes in when it is ready."));
}

void RepositoryModel::sendNotes(const QList<ReviewNote>& notes, Session* target) {
    if (notes.isEmpty()) return;
    const QString addendum = Preferences::shared().requestAddendum();
    const QString text =
        AgentRequest::review(notes, m_worktreeState->selectedPath(), m_branchState->branch(), addendum);
    sendRequest(text, nullptr, target);
    // As they were passed in: a note that was already requested or verifying keeps its status.
    QList<QUuid> requested;
    for (const ReviewNote& note : notes) {
        if (note.status != ReviewNote::Status::open) continue;
        setNoteStatus(note.id, ReviewNote::Status::requested);
        requested.append(note.id);
    }
    // A request held instead of typed keeps its notes, so that dropping it returns them to Open.
    if (m_sessions)
        for (Session* session : m_sessions->sessions())
            session->carryNotes(text, requested);
}

void RepositoryModel::sendOpenNotes() {
    QList<ReviewNote> open = m_reviewState->worktreeNotes();
    open.removeIf([](const ReviewNote& note) { return note.status != ReviewNote::Status::open; });
    sendNotes(open, nullptr);
}

void RepositoryModel::sendSelectionToAgent() {
    const std::optional<QString> text = m_reviewState->terminalSelection();
    if (!text) return;
    const QString fence = QStringLiteral("```\n");
    // Never back into the terminal it came from.
    sendRequest(fence + AgentRequest::sanitized(*text) + QLatin1Char('\n') + fence,
                m_sessions->activeSession(m_worktreeState->selectedPath()), nullptr);
}

void RepositoryModel::mentionInAgent(const QString& path) {
    const QString text = QLatin1Char('@') + path + QLatin1Char(' ');
    Session* agent =
        m_sessions ? m_sessions->agentSession(m_worktreeState->selectedPath(), nullptr) : nullptr;
    if (agent && agent->isRunning() && agent->state() != AgentState::busy &&
        agent->state() != AgentState::waiting) {
        m_sessions->select(m_worktreeState->selectedPath(), agent->id());
        agent->send(text, true);
        return;
    }
    sendRequest(text);
}

void RepositoryModel::newSession() {
    if (!m_sessions) return;
    const Session* active = m_sessions->activeSession(m_worktreeState->selectedPath());
    Session* opened =
        active ? m_sessions->open(active->kind(), active->worktree(), true)
               : m_sessions->open(SessionAccess::Kind::shell, m_worktreeState->selectedPath(), true);
    if (opened) m_sessions->select(m_worktreeState->selectedPath(), opened->id());
}

} // namespace corvask
