#include "app/model/repository_model_state.h"

#include "app/model/branch_state.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "kit/review/agent_request.h"

namespace corvask {

using Session = SessionAccess::Session;

SessionAccess* RepositoryState::sessions() const {
    return d->sessions.get();
}

void RepositoryModel::setSessions(std::unique_ptr<SessionAccess> sessions) {
    d->sessions = std::move(sessions);
    if (!d->sessions) return;
    // The store may outlive the model's use of it; a finish after the model is gone does nothing.
    d->sessions->onAgentFinished = [model =
                                        QPointer<RepositoryModel>(this)](std::optional<QString> worktree) {
        if (model) model->agentFinished(std::move(worktree)); // started here, finished by the event loop
    };
    d->sessions->onRequestDropped = [model = QPointer<RepositoryModel>(this)](QList<QUuid> notes) {
        if (model) model->reopenNotes(notes);
    };
}

void RepositoryModel::reopenNotes(const QList<QUuid>& ids) {
    // A note that moved on meanwhile (the agent verified it, the user resolved it) stays as it is.
    bool changed = false;
    for (ReviewNote& note : d->reviewState->editedRecord().notes) {
        if (!ids.contains(note.id) || note.status != ReviewNote::Status::requested) continue;
        note.status = ReviewNote::Status::open;
        note.updatedAt = QDateTime::currentDateTimeUtc();
        changed = true;
    }
    if (changed) saveRecord();
}

void RepositoryModel::sendRequest(const QString& text, const Session* source, Session* target) {
    if (!d->sessions) return;
    // A target chosen while Claude Code ran in its shell may be a bare shell by now: its prompt would
    // run the request's lines, so the request goes where it would without a target.
    Session* session = target && SessionAccess::takesRequests(*target) ? target : nullptr;
    if (!session) session = d->sessions->agentSession(d->worktreeState->selectedPath(), source);
    if (!session)
        session = d->sessions->open(SessionAccess::Kind::claude, d->worktreeState->selectedPath(), true);
    if (!session) return;
    if (!session->isRunning()) session->start(false);
    d->sessions->select(d->worktreeState->selectedPath(), session->id());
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
        AgentRequest::review(notes, d->worktreeState->selectedPath(), d->branchState->branch(), addendum);
    sendRequest(text, nullptr, target);
    // As they were passed in: a note that was already requested or verifying keeps its status.
    QList<QUuid> requested;
    for (const ReviewNote& note : notes) {
        if (note.status != ReviewNote::Status::open) continue;
        setNoteStatus(note.id, ReviewNote::Status::requested);
        requested.append(note.id);
    }
    // A request held instead of typed keeps its notes, so that dropping it returns them to Open.
    if (d->sessions)
        for (Session* session : d->sessions->sessions())
            session->carryNotes(text, requested);
}

void RepositoryModel::sendOpenNotes() {
    QList<ReviewNote> open = d->reviewState->worktreeNotes();
    open.removeIf([](const ReviewNote& note) { return note.status != ReviewNote::Status::open; });
    sendNotes(open, nullptr);
}

void RepositoryModel::sendSelectionToAgent() {
    const std::optional<QString> text = d->reviewState->terminalSelection();
    if (!text) return;
    const QString fence = QStringLiteral("```\n");
    // Never back into the terminal it came from.
    sendRequest(fence + AgentRequest::sanitized(*text) + QLatin1Char('\n') + fence,
                d->sessions->activeSession(d->worktreeState->selectedPath()), nullptr);
}

void RepositoryModel::mentionInAgent(const QString& path) {
    const QString text = QLatin1Char('@') + path + QLatin1Char(' ');
    Session* agent =
        d->sessions ? d->sessions->agentSession(d->worktreeState->selectedPath(), nullptr) : nullptr;
    if (agent && agent->isRunning() && agent->state() != AgentState::busy &&
        agent->state() != AgentState::waiting) {
        d->sessions->select(d->worktreeState->selectedPath(), agent->id());
        agent->send(text, true);
        return;
    }
    sendRequest(text);
}

void RepositoryModel::newSession() {
    if (!d->sessions) return;
    const Session* active = d->sessions->activeSession(d->worktreeState->selectedPath());
    Session* opened =
        active ? d->sessions->open(active->kind(), active->worktree(), true)
               : d->sessions->open(SessionAccess::Kind::shell, d->worktreeState->selectedPath(), true);
    if (opened) d->sessions->select(d->worktreeState->selectedPath(), opened->id());
}

} // namespace corvask
