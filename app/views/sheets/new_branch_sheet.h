#pragma once

#include "app/model/branch_operations.h"
#include "app/views/sheets/confirmation_sheet.h"

class QLineEdit;
class QPushButton;

namespace corvask {

class RepositoryState;
class ElidedLabel;
class PlacePicker;

// Makes a branch from a start point and puts it where the user says: a new worktree, this worktree,
// or nowhere. The place chosen last is kept in the preference "newBranchPlace".
class NewBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    using Place = BranchOperations::NewBranchPlace;

    NewBranchSheet(RepositoryState& model, QString start, const QString& label, SheetDismiss dismiss,
                   QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    PlacePicker* picker() const { return m_picker; }
    QPushButton* createButton() const { return m_create; }
    ElidedLabel* startLabel() const { return m_from; }

    // The stored place; a new worktree when none or another text is stored.
    static Place storedPlace();
    static void storePlace(Place place);

  private:
    void update();
    void create();

    RepositoryState& m_model;
    QString m_start;
    QLineEdit* m_name;
    ElidedLabel* m_from;
    PlacePicker* m_picker;
    QPushButton* m_create;
};

} // namespace corvask
