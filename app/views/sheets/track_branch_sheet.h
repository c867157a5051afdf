#pragma once

#include "app/views/sheets/confirmation_sheet.h"
#include "kit/history/branch_ref.h"

class QPushButton;

namespace corvask {

class PlacePicker;
class RepositoryState;

// Checks out a remote branch as a local branch of the same short name, in a new worktree or in this
// one. It always starts at a new worktree: the choice is not remembered.
class TrackBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    TrackBranchSheet(RepositoryState& model, BranchRef ref, SheetDismiss dismiss, QWidget* parent = nullptr);

    PlacePicker* picker() const { return m_picker; }
    QPushButton* checkOutButton() const { return m_checkOut; }

  private:
    RepositoryState& m_model;
    BranchRef m_ref;
    PlacePicker* m_picker;
    QPushButton* m_checkOut;
};

} // namespace corvask
