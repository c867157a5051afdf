#pragma once

#include "app/model/branch_sheet.h"
#include "app/views/sheets/sheet_buttons.h"

#include <QWidget>

namespace corvask {

class HistoryModel;
class RepositoryState;

// The content of a sheet over the history pane: the one view the value names, made fresh for each
// presentation with the models and the value's payload, inset on every side and given its width.
class BranchSheetView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int inset = 20;

    BranchSheetView(RepositoryState& model, HistoryModel& history, BranchSheet sheet, SheetDismiss dismiss,
                    QWidget* parent = nullptr);

    const BranchSheet& sheet() const { return m_sheet; }
    // The view of the case; none while the case has no view.
    QWidget* content() const { return m_content; }
    // The whole width, the inset included.
    static int sheetWidth(BranchSheet::Kind kind);

  private:
    static QWidget* make(RepositoryState& model, HistoryModel& history, const BranchSheet& sheet,
                         const SheetDismiss& dismiss);

    BranchSheet m_sheet;
    QWidget* m_content;
};

} // namespace corvask
