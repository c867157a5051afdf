/*
 * Builds the widget that matches a sheet's kind and frames it at a width chosen from that same
 * kind. The constructor does it all in one pass: it stores the sheet, has make create the content
 * from the stored copy, then puts the content into a layout with equal margins. The dismiss
 * callback is handed on to the content, which gets it as its means of closing.
 */
#include "app/views/sheets/branch_sheet_view.h"

#include "app/model/history_state.h"
#include "app/views/sheets/clean_up_branches_sheet.h"
#include "app/views/sheets/commit_operation_sheet.h"
#include "app/views/sheets/delete_branch_sheet.h"
#include "app/views/sheets/delete_remote_branch_sheet.h"
#include "app/views/sheets/delete_tag_sheet.h"
#include "app/views/sheets/interactive_rebase_sheet.h"
#include "app/views/sheets/merge_branch_sheet.h"
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/new_tag_sheet.h"
#include "app/views/sheets/rebase_sheet.h"
#include "app/views/sheets/reflog_sheet.h"
#include "app/views/sheets/remotes_sheet.h"
#include "app/views/sheets/rename_branch_sheet.h"
#include "app/views/sheets/reset_sheet.h"
#include "app/views/sheets/stash_branch_sheet.h"
#include "app/views/sheets/submodules_sheet.h"
#include "app/views/sheets/switch_branch_sheet.h"
#include "app/views/sheets/track_branch_sheet.h"

#include <QVBoxLayout>

namespace corvask {

using Kind = BranchSheet::Kind;

// The content is made from m_sheet, as the parameter has been moved from by then, so m_sheet must
// stay declared ahead of m_content in the class.
BranchSheetView::BranchSheetView(RepositoryState& model, HistoryModel& history, BranchSheet sheet,
                                 SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_sheet(std::move(sheet)), m_content(make(model, history, m_sheet, dismiss)) {
    setObjectName(QStringLiteral("branchSheetView"));
    // This is the outer width: the content gets it less the inset on both sides, while the height
    // is left to the layout.
    setFixedWidth(sheetWidth(m_sheet.kind()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    // The content is created without a parent and becomes the view's child here.
    if (m_content) layout->addWidget(m_content);
}

int BranchSheetView::sheetWidth(BranchSheet::Kind kind) {
    switch (kind) {
    case Kind::interactiveRebase:
    case Kind::submodules:
    case Kind::remotes:
    case Kind::reflog:
        return 620;
    // A kind not listed above gets the narrow width, so a new wide sheet has to be added to the
    // cases.
    default:
        return 460;
    }
}

// Passes each content widget just the parts of the sheet it needs. The optional parts are mostly
// dereferenced unchecked, so whoever makes a sheet must fill in what its kind uses: a ref for
// track and deleteRemoteBranch, a commit for reset and interactiveRebase, a stash for stashBranch
// and dropStash.
QWidget* BranchSheetView::make(RepositoryState& model, HistoryModel& history, const BranchSheet& sheet,
                               const SheetDismiss& dismiss) {
    switch (sheet.kind()) {
    case Kind::switchTo:
        return new SwitchBranchSheet(model, sheet.name(), dismiss);
    case Kind::newBranch:
        return new NewBranchSheet(model, sheet.name(), sheet.label(), dismiss);
    case Kind::rename:
        return new RenameBranchSheet(model, history, sheet.name(), dismiss);
    case Kind::delete_:
        return new DeleteBranchSheet(model, sheet.name(), dismiss);
    case Kind::track:
        return new TrackBranchSheet(model, *sheet.ref(), dismiss);
    case Kind::newTag:
        return new NewTagSheet(model, history, sheet.name(), sheet.label(), dismiss);
    case Kind::deleteTag:
        // Here the ref may be absent, and the tip is then passed as an empty string.
        return new DeleteTagSheet(model, sheet.name(), sheet.ref() ? sheet.ref()->tip : QString(), dismiss);
    case Kind::deleteRemoteBranch:
        return new DeleteRemoteBranchSheet(model, *sheet.ref(), dismiss);
    case Kind::cleanUp:
        return new CleanUpBranchesSheet(model, history, dismiss);
    case Kind::merge:
        return new MergeBranchSheet(&model, sheet.name(), dismiss);
    case Kind::rebase:
        return new RebaseSheet(&model, sheet.name(), dismiss);
    case Kind::reset:
        return new ResetSheet(&model, *sheet.commitValue(), dismiss);
    case Kind::commit:
        return new CommitOperationSheet(&model, sheet.commitOperation()->operation,
                                        sheet.commitOperation()->selection, dismiss);
    case Kind::interactiveRebase:
        return new InteractiveRebaseSheet(&model, *sheet.commitValue(), dismiss);
    case Kind::stashBranch:
        return new StashBranchSheet(model, *sheet.stash(), dismiss);
    case Kind::dropStash:
        return new DropStashSheet(model, *sheet.stash(), dismiss);
    case Kind::remotes:
        return new RemotesSheet(model, dismiss);
    case Kind::reflog:
        return new ReflogSheet(HistoryState::of(model), history, dismiss);
    case Kind::submodules:
        return new SubmodulesSheet(model, dismiss);
    }
    // Each case returns, so only a kind without a case could get here. That is undefined behaviour
    // in a release build, not a null content, so a new kind needs its case above.
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace corvask
