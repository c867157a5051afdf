/*
 * Fills one shared table of functions that act on the repository model handed to them. Most pass
 * straight on to the model; the two about agents turn session state into plain text and ids. The
 * table keeps no model, so each call must bring a live one.
 */
#include "app/shell/window_hooks.h"

#include "app/model/repository_model.h"
#include "app/sessions/session_store.h"
#include "kit/review/review_record.h"
#include "kit/sessions/agent_state.h"

namespace corvask {

WindowHooks& WindowHooks::shared() {
    static WindowHooks hooks;
    return hooks;
}

WindowHooks::WindowHooks() {
    toggleTerminal = [](RepositoryModel* model) { model->toggleTerminal(); };
    showHistory = [](RepositoryModel* model) { model->showHistory(); };
    worktreeNoteCount = [](RepositoryModel* model, const QString& worktree) {
        return model->worktreeNoteCount(worktree);
    };
    fetch = [](RepositoryModel* model) { return model->fetch(); };
    push = [](RepositoryModel* model) { return model->push(); };
    pull = [](RepositoryModel* model) { return model->pull(); };
    openReview = [](RepositoryModel* model) { return model->openReview(); };
    applyPatch = [](RepositoryModel* model) { return model->applyPatch(); };
    undoResolve = [](RepositoryModel* model) { model->undoResolve(); };
    pullFailureRequest = [](RepositoryModel* model, const QString& message) {
        return model->pullFailureRequest(message);
    };
    // The model's call is a plain one; co_return makes this a coroutine, so callers get a task to
    // await that has already finished.
    sendRequest = [](RepositoryModel* model, QString request) -> QCoro::Task<> {
        model->sendRequest(request);
        co_return;
    };
    worktreeAgentState = [](RepositoryModel* model, const QString& worktree) -> std::optional<QString> {
        const std::optional<AgentState> state = SessionStore::of(*model).worktreeAgentState(worktree);
        if (!state) return std::nullopt;
        return AgentStates::rawValue(*state);
    };
    sessionAwaitingPermission = [](RepositoryModel* model) -> std::optional<AwaitingSession> {
        const SessionAccess::Session* session = model->sessionAwaitingPermission();
        if (!session) return std::nullopt;
        // Indexed by the number of the session's kind, so the order must match that enum, and a
        // new kind needs its name here.
        const QString kinds[] = {QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("shell")};
        return AwaitingSession{session->id(), kinds[int(session->kind())]};
    };
}

// Each side must have commits the other lacks: 2 ahead and 1 behind has diverged, 2 ahead and 0
// behind has not.
bool WindowHooks::hasDiverged(const Repository::Tracking& tracking) {
    return tracking.upstream.has_value() && tracking.ahead > 0 && tracking.behind > 0;
}

} // namespace corvask
