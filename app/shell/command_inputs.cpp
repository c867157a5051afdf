#include "app/shell/command_inputs.h"

#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/sessions/session_store.h"

namespace corvask {

namespace {

using ModelSignal = void (RepositoryModel::*)();
using ReviewSignal = void (ReviewState::*)();
using PresentationSignal = void (WindowPresentation::*)();
using StoreSignal = void (SessionStore::*)();
using PreferenceSignal = void (Preferences::*)();

// The one signal that announces each input.
struct Announcer {
    ModelSignal model = nullptr;
    ReviewSignal review = nullptr;
    PresentationSignal presentation = nullptr;
    StoreSignal store = nullptr;
    PreferenceSignal preference = nullptr;
};

Announcer announcer(CommandInput input) {
    using M = RepositoryModel;
    using R = ReviewState;
    using S = SessionStore;
    switch (input) {
    case CommandInput::worktree:
        return {.model = &M::selectedPathChanged};
    case CommandInput::worktrees:
        return {.model = &M::worktreesChanged};
    case CommandInput::changes:
        return {.model = &M::changesChanged};
    case CommandInput::changesAreCurrent:
        return {.model = &M::changesAreCurrentChanged};
    case CommandInput::stashCount:
        return {.model = &M::stashCountChanged};
    case CommandInput::canUndoLastCommit:
        return {.model = &M::canUndoLastCommitChanged};
    case CommandInput::tracking:
        return {.model = &M::trackingChanged};
    case CommandInput::record:
        return {.review = &R::recordChanged};
    case CommandInput::roundView:
        return {.review = &R::roundViewChanged};
    case CommandInput::reviewing:
        return {.review = &R::isReviewingChanged};
    case CommandInput::hidesTerminal:
        return {.presentation = &WindowPresentation::hidesTerminalChanged};
    case CommandInput::showsHistory:
        return {.presentation = &WindowPresentation::showsHistoryChanged};
    case CommandInput::lineSelection:
        return {.review = &R::selectionChanged};
    case CommandInput::focusedFile:
        return {.review = &R::focusedFileChanged};
    case CommandInput::focusedHunk:
        return {.review = &R::focusedHunkChanged};
    case CommandInput::collapsedFiles:
        return {.presentation = &WindowPresentation::collapsedFilesChanged};
    case CommandInput::ignoresWhitespace:
        return {.review = &R::ignoresWhitespaceChanged};
    case CommandInput::sessions:
        return {.store = &S::sessionsChanged};
    case CommandInput::tabs:
        return {.store = &S::tabsChanged};
    case CommandInput::selectedSession:
        return {.store = &S::selectedChanged};
    case CommandInput::recentlyClosed:
        return {.store = &S::recentlyClosedChanged};
    case CommandInput::wrapLines:
        return {.preference = &Preferences::wrapLinesChanged};
    case CommandInput::readWhenAsked:
        break;
    }
    return {};
}

} // namespace

QList<QMetaObject::Connection> followCommandInputs(CommandInputs inputs, RepositoryModel* model,
                                                   QObject* receiver, const std::function<void()>& changed) {
    QList<QMetaObject::Connection> connections;
    const auto call = [changed] { changed(); };
    for (quint32 left = inputs.toInt(); left != 0; left &= left - 1) {
        const Announcer each = announcer(CommandInput(left & (~left + 1)));
        if (each.preference)
            connections << QObject::connect(&Preferences::shared(), each.preference, receiver, call);
        if (!model) continue;
        if (each.model) connections << QObject::connect(model, each.model, receiver, call);
        if (each.review) connections << QObject::connect(&model->reviewState(), each.review, receiver, call);
        if (each.presentation)
            connections << QObject::connect(model->presentation(), each.presentation, receiver, call);
        if (each.store)
            connections << QObject::connect(&SessionStore::of(*model), each.store, receiver, call);
    }
    return connections;
}

} // namespace corvask
