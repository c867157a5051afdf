/*
 * Fills the shared hook table with lambdas that forward to the repository model, so that callers
 * need only the table. The constructor plugs in every hook except showSession, which stays empty
 * until someone assigns it. Pulls started through runPull also report their end through a signal
 * on the shared object.
 */
#include "app/model/window_hooks.h"

#include "app/model/repository_model.h"
#include "app/model/session_access.h"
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
    // Nothing is awaited here; the co_return makes the lambda a coroutine, as the hook's task type
    // requires.
    sendRequest = [](RepositoryModel* model, QString request) -> QCoro::Task<> {
        model->sendRequest(request);
        co_return;
    };
    worktreeAgentState = [](RepositoryModel* model, const QString& worktree) -> std::optional<QString> {
        const SessionAccess* access = model->sessions();
        if (!access) return std::nullopt;
        bool busy = false;
        for (const SessionAccess::Session* session : access->sessions()) {
            // A shared session has no worktree, and an absent optional never equals a string, so
            // it is skipped along with other worktrees' sessions.
            if (session->worktree() != worktree || !SessionAccess::takesRequests(*session)) continue;
            // Waiting outranks busy and ends the search, while busy is only remembered: a busy
            // session followed by a waiting one gives waiting.
            if (session->state() == SessionAccess::State::waiting)
                return AgentStates::rawValue(AgentState::waiting);
            busy = busy || session->state() == SessionAccess::State::busy;
        }
        return busy ? std::optional(AgentStates::rawValue(AgentState::busy)) : std::nullopt;
    };
    sessionAwaitingPermission = [](RepositoryModel* model) -> std::optional<AwaitingSession> {
        const SessionAccess::Session* session = model->sessionAwaitingPermission();
        if (!session) return std::nullopt;
        // Indexed by the kind's numeric value, so this order must match the SessionKind
        // enumerators, and a new kind needs an entry here.
        const QString kinds[] = {QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("shell")};
        return AwaitingSession{session->id(), kinds[int(session->kind())]};
    };
}

QCoro::Task<> WindowHooks::runPull(QPointer<RepositoryModel> model) {
    const auto& operation = shared().pull;
    if (!model || !operation) co_return;
    QCoro::Task<std::optional<QString>> pulling = operation(model.data());
    const std::optional<QString> failure = co_await pulling;
    // The model can be destroyed while the pull is suspended, so the guarded pointer is tested
    // again before it is announced. Success is announced too, with an absent failure.
    if (model) Q_EMIT shared().pullEnded(model.data(), failure);
}

// Ahead 2 and behind 1 has diverged; ahead 2 and behind 0 has not, since a plain push would do.
bool WindowHooks::hasDiverged(const Repository::Tracking& tracking) {
    return tracking.upstream.has_value() && tracking.ahead > 0 && tracking.behind > 0;
}

} // namespace corvask
