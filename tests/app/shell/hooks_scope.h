/*
 * Copies the listed hooks out of the shared WindowHooks object when a scope begins and writes them
 * back when it ends. One copy routine serves both directions, so a hook is restored only if it has
 * both a field in the snapshot and a line in that routine.
 */
#pragma once

#include "app/model/window_hooks.h"

namespace corvask::testing {

// Puts every hook back as it was when the scope ends, so a test's stand-ins do not leak.
class HooksScope {
  public:
    HooksScope() : hooks(WindowHooks::shared()) { save(hooks, kept); }
    ~HooksScope() { save(kept, hooks); }

  private:
    struct Kept {
        WindowHooks::ModelTask fetch, push, openReview, applyPatch;
        decltype(WindowHooks::pull) pull;
        decltype(WindowHooks::pullFailureRequest) pullFailureRequest;
        decltype(WindowHooks::sendRequest) sendRequest;
        decltype(WindowHooks::undoResolve) undoResolve;
        decltype(WindowHooks::toggleTerminal) toggleTerminal;
        decltype(WindowHooks::showHistory) showHistory;
        decltype(WindowHooks::worktreeAgentState) worktreeAgentState;
        decltype(WindowHooks::worktreeNoteCount) worktreeNoteCount;
        decltype(WindowHooks::sessionAwaitingPermission) sessionAwaitingPermission;
        decltype(WindowHooks::showSession) showSession;
    };

    // A template because the snapshot and WindowHooks are separate types that merely share field
    // names; the constructor fills the snapshot through it and the destructor swaps the arguments.
    template <typename From, typename To> static void save(const From& from, To& to) {
        to.fetch = from.fetch;
        to.push = from.push;
        to.openReview = from.openReview;
        to.applyPatch = from.applyPatch;
        to.pull = from.pull;
        to.pullFailureRequest = from.pullFailureRequest;
        to.sendRequest = from.sendRequest;
        to.undoResolve = from.undoResolve;
        to.toggleTerminal = from.toggleTerminal;
        to.showHistory = from.showHistory;
        to.worktreeAgentState = from.worktreeAgentState;
        to.worktreeNoteCount = from.worktreeNoteCount;
        to.sessionAwaitingPermission = from.sessionAwaitingPermission;
        to.showSession = from.showSession;
    }

    // A reference, so the destructor writes into the shared object rather than into a copy.
    WindowHooks& hooks;
    Kept kept;
};

} // namespace corvask::testing
