#pragma once

#include "app/views/sheets/confirmation_sheet.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace corvask {

class HistoryModel;
class RepositoryState;

// Renames a local branch, starting from its current name; a branch that tracks a remote branch is
// told that the remote one keeps its name.
class RenameBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    RenameBranchSheet(RepositoryState& model, const HistoryModel& history, QString name, SheetDismiss dismiss,
                      QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_newName; }
    QPushButton* renameButton() const { return m_rename; }
    // The upstream of the branch as the history lists it; none without one.
    static std::optional<QString> upstream(const HistoryModel& history, const QString& name);

  private:
    void update();

    RepositoryState& m_model;
    QString m_name;
    QLineEdit* m_newName;
    QPushButton* m_rename;
};

} // namespace corvask
