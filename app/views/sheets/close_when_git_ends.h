#pragma once

#include "app/views/sheets/sheet_buttons.h"

#include <QCoroTask>
#include <functional>

namespace corvask {

class RepositoryState;

// Closes a sheet as soon as git has done what it asked, not once the window has caught up: the first
// labelled operation that `start` begins is followed, and the sheet goes when its git work ends, before
// the refresh after it (with `onlyOnSuccess`, only when it succeeded; a failure keeps the sheet until
// the operation has shown it). An operation that labels nothing is followed to its end. `ended` runs
// once the whole operation has ended, whatever became of the sheet.
void closeWhenGitEnds(RepositoryState& model, const std::function<QCoro::Task<bool>()>& start,
                      SheetDismiss dismiss, bool onlyOnSuccess = false, std::function<void()> ended = {});
void closeWhenGitEnds(RepositoryState& model, const std::function<QCoro::Task<>()>& start,
                      SheetDismiss dismiss);

} // namespace corvask
