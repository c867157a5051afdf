#pragma once

class QMenu;

namespace corvask {

class HistoryModel;
class RepositoryState;
struct BranchRef;
struct Stash;

// The actions on one ref or stash, as the rows' context menus and "⋯" buttons offer them: items that
// ask for a sheet set the history's sheet; the others run a model operation at once. Built afresh
// each time a menu opens.
namespace BranchMenus {

void fillLocal(QMenu& menu, RepositoryState& model, HistoryModel& history, const BranchRef& ref);
// A remote branch or a tag.
void fillOther(QMenu& menu, RepositoryState& model, HistoryModel& history, const BranchRef& ref);
void fillStash(QMenu& menu, RepositoryState& model, HistoryModel& history, const Stash& stash);
// The stash's two sheet items, as the stash detail's "⋯" offers them.
void fillStashSheets(QMenu& menu, HistoryModel& history, const Stash& stash);

} // namespace BranchMenus

} // namespace corvask
