#pragma once

#include "app/views/sheets/confirmation_sheet.h"
#include "kit/history/branch_ref.h"

class QPushButton;

namespace corvask {

class RepositoryState;

// Confirms deleting a branch on its remote, for everyone who uses that remote.
class DeleteRemoteBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    DeleteRemoteBranchSheet(RepositoryState& model, BranchRef ref, SheetDismiss dismiss,
                            QWidget* parent = nullptr);

    QPushButton* deleteButton() const { return m_delete; }
    // The remote's name: the first non-empty piece of the ref's name, or "the remote".
    static QString remoteName(const BranchRef& ref);

  private:
    RepositoryState& m_model;
    BranchRef m_ref;
    QPushButton* m_delete;
};

} // namespace corvask
