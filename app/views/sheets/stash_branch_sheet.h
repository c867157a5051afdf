#pragma once

#include "app/views/sheets/confirmation_sheet.h"
#include "kit/history/stash.h"

class QLineEdit;
class QPushButton;

namespace corvask {

class Fact;
class RepositoryState;

// Makes a branch at the commit a stash entry was made on, applies the entry there and switches to it.
class StashBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    StashBranchSheet(RepositoryState& model, Stash stash, SheetDismiss dismiss, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* createButton() const { return m_create; }
    Fact* switchFact() const { return m_switch; }

  private:
    void update();

    RepositoryState& m_model;
    Stash m_stash;
    Fact* m_switch;
    QLineEdit* m_name;
    QPushButton* m_create;
};

// Asks before a stash entry is dropped for good.
class DropStashSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    DropStashSheet(RepositoryState& model, Stash stash, SheetDismiss dismiss, QWidget* parent = nullptr);

    QPushButton* dropButton() const { return m_drop; }
    Fact* fact() const { return m_fact; }

  private:
    RepositoryState& m_model;
    Stash m_stash;
    Fact* m_fact;
    QPushButton* m_drop;
};

} // namespace corvask
