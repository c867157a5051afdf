/*
 * Turns a set of command inputs into live Qt connections, so that a caller hears when anything its
 * commands read has changed. A switch maps each input to a member signal of the class that
 * announces it, and a loop walks the set bit by bit and connects the signal it finds. All of these
 * classes but the preferences are looked up from the repository model, while the preferences are
 * shared and need none. The returned list lets the caller drop the connections before the receiver
 * dies.
 */
#include "app/shell/command_inputs.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"

namespace corvask {

namespace {

using BranchSignal = void (BranchState::*)();
using HistorySignal = void (HistoryState::*)();
using WorktreeSignal = void (WorktreeState::*)();
using ChangesSignal = void (ChangesState::*)();
using ReviewSignal = void (ReviewState::*)();
using PresentationSignal = void (WindowPresentation::*)();
using StoreSignal = void (SessionStore::*)();
using PreferenceSignal = void (Preferences::*)();

// The one signal that announces each input.
struct Announcer {
    // At most one of these fields is set per input, and a null one means that the class has no
    // part in it. Pointers to members of different classes have different types, so each class
    // needs a field of its own.
    BranchSignal branch = nullptr;
    HistorySignal history = nullptr;
    WorktreeSignal worktree = nullptr;
    ChangesSignal changes = nullptr;
    ReviewSignal review = nullptr;
    PresentationSignal presentation = nullptr;
    StoreSignal store = nullptr;
    PreferenceSignal preference = nullptr;
};

// The switch has no default, so a compiler with the usual warning can point out an input added to
// the enum without a case here.
Announcer announcer(CommandInput input) {
    using R = ReviewState;
    using S = SessionStore;
    switch (input) {
    case CommandInput::worktree:
        return {.worktree = &WorktreeState::selectedPathChanged};
    case CommandInput::worktrees:
        return {.worktree = &WorktreeState::worktreesChanged};
    case CommandInput::changes:
        return {.changes = &ChangesState::changesChanged};
    case CommandInput::changesAreCurrent:
        return {.changes = &ChangesState::changesAreCurrentChanged};
    case CommandInput::stashCount:
        return {.branch = &BranchState::stashCountChanged};
    case CommandInput::canUndoLastCommit:
        return {.history = &HistoryState::canUndoLastCommitChanged};
    case CommandInput::tracking:
        return {.branch = &BranchState::trackingChanged};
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
    // Leaves the switch for the empty result, for which the loop below connects nothing.
    case CommandInput::readWhenAsked:
        break;
    }
    return {};
}

} // namespace

QList<QMetaObject::Connection> followCommandInputs(CommandInputs inputs, RepositoryModel* model,
                                                   QObject* receiver, const std::function<void()>& changed) {
    QList<QMetaObject::Connection> connections;
    // Copies the function, because the connections outlive this call and the caller's reference
    // may not. Two inputs announced together call it twice, as nothing here merges them.
    const auto call = [changed] { changed(); };
    // Each turn handles the lowest set bit and then clears it. For changes and stashCount the
    // value is 4 + 16 = 20: the first turn takes 4 and leaves 16, the second takes 16 and leaves
    // 0, which ends the loop.
    for (quint32 left = inputs.toInt(); left != 0; left &= left - 1) {
        const Announcer each = announcer(CommandInput(left & (~left + 1)));
        if (each.preference)
            connections << QObject::connect(&Preferences::shared(), each.preference, receiver, call);
        // Everything below looks its object up through the model, so this check has to follow the
        // preference connection, which works without one.
        if (!model) continue;
        if (each.branch)
            connections << QObject::connect(&BranchState::of(*model), each.branch, receiver, call);
        if (each.history)
            connections << QObject::connect(&HistoryState::of(*model), each.history, receiver, call);
        if (each.worktree)
            connections << QObject::connect(&WorktreeState::of(*model), each.worktree, receiver, call);
        if (each.changes)
            connections << QObject::connect(&ChangesState::of(*model), each.changes, receiver, call);
        if (each.review)
            connections << QObject::connect(&ReviewState::of(*model), each.review, receiver, call);
        if (each.presentation)
            connections << QObject::connect(WindowPresentation::of(*model), each.presentation, receiver,
                                            call);
        if (each.store)
            connections << QObject::connect(&SessionStore::of(*model), each.store, receiver, call);
    }
    return connections;
}

} // namespace corvask
