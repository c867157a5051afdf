#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace corvask {

class RepositoryModel;
struct HunkEdit;
struct Worktree;

// The views of the repository window's sheets, plugged in where each is built. A sheet without its
// view is not shown, and what asks for it is left as it is.
struct SheetViews {
    using Make = std::function<QDialog*(RepositoryModel* model, QWidget* window)>;

    static SheetViews& shared();

    Make palette;
    Make stash;
    Make sync;
    Make forcePush;
    Make newWorktree; // given no starting commit
    std::function<QDialog*(RepositoryModel*, const Worktree&, QWidget*)> removeWorktree;
    std::function<QDialog*(RepositoryModel*, const HunkEdit&, QWidget*)> editHunk;
};

} // namespace corvask
