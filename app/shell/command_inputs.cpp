#include "app/shell/command_inputs.h"

#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"

namespace corvask {

namespace {

using ModelSignal = void (RepositoryModel::*)();
using WorktreeSignal = void (WorktreeState::*)();
using PresentationSignal = void (WindowPresentation::*)();
using StoreSignal = void (SessionStore::*)();
using PreferenceSignal = void (Preferences::*)();

// The one signal that announces each input.
struct Announcer {
    ModelSignal model = nullptr;
    WorktreeSignal worktree = nullptr;
    PresentationSignal presentation = nullptr;
    StoreSignal store = nullptr;
    PreferenceSignal preference = nullptr;
};

Announcer announcer(CommandInput input) {
    using M = RepositoryModel;
    using S = SessionStore;
    switch (input) {
    case CommandInput::worktree:
        return {.worktree = &WorktreeState::selectedPathChanged};
    case CommandInput::worktrees:
        return {.worktree = &WorktreeState::worktreesChanged};
    case CommandInput::changes:
        return {.worktree = &WorktreeState::changesChanged};
    case CommandInput::changesAreCurrent:
        return {.worktree = &WorktreeState::changesAreCurrentChanged};
    case CommandInput::stashCount:
        return {.model = &M::stashCountChanged};
    case CommandInput::canUndoLastCommit:
        return {.model = &M::canUndoLastCommitChanged};
    case CommandInput::tracking:
        return {.model = &M::trackingChanged};
    case CommandInput::record:
        return {.model = &M::recordChanged};
    case CommandInput::roundView:
        return {.model = &M::roundViewChanged};
    case CommandInput::reviewing:
        return {.model = &M::isReviewingChanged};
    case CommandInput::hidesTerminal:
        return {.presentation = &WindowPresentation::hidesTerminalChanged};
    case CommandInput::showsHistory:
        return {.presentation = &WindowPresentation::showsHistoryChanged};
    case CommandInput::lineSelection:
        return {.model = &M::selectionChanged};
    case CommandInput::focusedFile:
        return {.model = &M::focusedFileChanged};
    case CommandInput::focusedHunk:
        return {.model = &M::focusedHunkChanged};
    case CommandInput::collapsedFiles:
        return {.presentation = &WindowPresentation::collapsedFilesChanged};
    case CommandInput::ignoresWhitespace:
        return {.model = &M::ignoresWhitespaceChanged};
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
        if (each.worktree)
            connections << QObject::connect(&model->worktreeState(), each.worktree, receiver, call);
        if (each.presentation)
            connections << QObject::connect(model->presentation(), each.presentation, receiver, call);
        if (each.store)
            connections << QObject::connect(&SessionStore::of(*model), each.store, receiver, call);
    }
    return connections;
}

} // namespace corvask
